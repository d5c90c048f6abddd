// Work the page does after the frame that shows a drawing, so that it never holds up that frame:
// the words, tables and figures around the charts.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});

  // f in a task of its own once the next frame is on the screen.
  function afterFrame(f) {
    requestAnimationFrame(function () {
      setTimeout(f, 0);
    });
  }

  // f after the next frame, at most once for any number of asks before it runs.
  function soonly(f) {
    var pending = false;
    return function () {
      if (pending) return;
      pending = true;
      afterFrame(function () {
        pending = false;
        f();
      });
    };
  }

  ZV.soon = { afterFrame: afterFrame, soonly: soonly };
})(self);
