// The page's messages above the charts (failures, what could not be read, a record being loaded
// again), the words for a failure, and the spinner with its live text for screen readers.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});

  function esc(s) {
    return String(s).replace(/[&<>"]/g, function (c) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c];
    });
  }

  // page: { $, i18n }
  function create(page) {
    var $ = page.$;
    // A message of a Bootstrap kind; one with an id takes the place of the one before it.
    function show(kind, html, id) {
      var box = $('messages');
      if (id) {
        var old = box.querySelector('[data-id="' + id + '"]');
        if (old) old.remove();
      }
      var div = document.createElement('div');
      div.className = 'alert alert-' + kind + ' zv-alert';
      if (id) div.setAttribute('data-id', id);
      div.setAttribute('role', kind === 'danger' ? 'alert' : 'status');
      div.innerHTML = html;
      box.appendChild(div);
      return div;
    }
    function clear(id) {
      Array.prototype.forEach.call($('messages').querySelectorAll(id ? '[data-id="' + id + '"]' : '.zv-alert'), function (n) {
        n.remove();
      });
    }
    function failureText(err) {
      var i18n = page.i18n;
      if (err.kind === 'server') return i18n.t('serverError', { msg: err.message });
      if (err.kind === 'http') return i18n.t('httpError', { status: err.status });
      if (err.kind === 'json') return i18n.t('jsonError', { what: err.message });
      if (err.kind === 'net') return i18n.t('netError');
      return i18n.t('drawError', { what: String((err && err.message) || err) });
    }
    // A failure, after what it stopped (`what`, a sentence) when that is not plain from the failure.
    function failure(err, id, what) {
      show('danger', '<span class="glyphicon glyphicon-exclamation-sign" aria-hidden="true"></span> ' + esc((what ? what + ' ' : '') + failureText(err)), id);
      if (root.console) console.error(err);
    }
    function problemTexts(problems) {
      return problems.map(function (p) {
        return page.i18n.t(p.code, p);
      });
    }
    // What could not be read, under its heading (`title`: a sentence).
    function problems(title, list, id) {
      clear(id);
      if (!list.length) return;
      var items = problemTexts(list)
        .map(function (text) {
          return '<li>' + esc(text) + '</li>';
        })
        .join('');
      show('warning', '<span class="glyphicon glyphicon-warning-sign" aria-hidden="true"></span> ' + esc(title) + '<ul>' + items + '</ul>', id);
    }
    // The spinner, and the same said to screen readers (a live region).
    function busy(on) {
      $('spinner').style.visibility = on ? 'visible' : 'hidden';
      $('busy-text').textContent = on ? page.i18n.t('loading') : '';
    }
    return { show: show, clear: clear, failure: failure, failureText: failureText, problems: problems, problemTexts: problemTexts, busy: busy };
  }

  ZV.messages = { esc: esc, create: create };
})(self);
