// The season balance on the page: the figures of the chosen hive beside its charts, the table of
// all hives side by side, and that table's CSV. The figures come from balance.js. The same
// ranked table and CSV serve the comparison of hives over the range shown.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});

  // The columns of the balance, each with its text on the page and its cells in the CSV.
  //   ctx: { i18n, kg(grams) -> number in the shown unit, fmt(grams, signed) -> text, unit }
  function columns(ctx) {
    var T = ctx.i18n.texts,
      day = function (t) {
        return ctx.i18n.dayMonth(t);
      };
    var date = function (t) {
      return t == null ? null : ctx.i18n.isoDate(t, false);
    };
    var dash = '–';
    var mass = function (title, f) {
      return {
        title: title,
        digits: 3,
        value: function (b) {
          var g = f(b);
          return g == null ? null : ctx.kg(g);
        }
      };
    };
    var plain = function (title, f) {
      return { title: title, digits: 0, value: f };
    };
    return [
      {
        key: 'springGain',
        title: T.springGain,
        hint: T.springGainHint,
        text: function (b) {
          return b.springGain ? ctx.fmt(b.springGain.value, true) : dash;
        },
        csv: [
          mass(T.springGain, function (b) {
            return b.springGain && b.springGain.value;
          }),
          plain(T.csvFrom, function (b) {
            return b.springGain && date(b.springGain.from);
          }),
          plain(T.csvTo, function (b) {
            return b.springGain && date(b.springGain.to);
          })
        ]
      },
      {
        key: 'bestDay',
        title: T.bestDay,
        hint: T.bestDayHint,
        text: function (b) {
          return b.bestDay ? ctx.fmt(b.bestDay.value, true) + ' (' + day(b.bestDay.day) + ')' : dash;
        },
        csv: [
          mass(T.bestDay, function (b) {
            return b.bestDay && b.bestDay.value;
          }),
          plain(T.csvDate, function (b) {
            return b.bestDay && date(b.bestDay.day);
          })
        ]
      },
      {
        key: 'flows',
        title: T.flows,
        hint: T.flowsHint,
        text: function (b) {
          return b.flows ? ctx.fmt(b.flows.total, true) + ' (' + b.flows.items.length + '×)' : dash;
        },
        // Each flow on its own line beside the charts and in the report.
        detail: function (b) {
          return b.flows
            ? b.flows.items.map(function (f) {
                return ctx.i18n.t('flowAt', {
                  from: day(f.from),
                  to: day(f.to),
                  gain: ctx.fmt(f.gain, true),
                  best: ctx.fmt(f.best.value, true),
                  day: day(f.best.day)
                });
              })
            : [];
        },
        csv: [
          mass(T.flows, function (b) {
            return b.flows && b.flows.total;
          }),
          plain(T.csvCount, function (b) {
            return b.flows && b.flows.items.length;
          }),
          plain(T.csvDates, function (b) {
            return (
              b.flows &&
              b.flows.items
                .map(function (f) {
                  return date(f.from) + '/' + date(f.to);
                })
                .join(' ')
            );
          })
        ]
      },
      {
        key: 'harvests',
        title: T.harvestsCol,
        hint: T.harvestsHint,
        text: function (b) {
          return b.harvests ? ctx.fmt(b.harvests.total) + (b.harvests.items.length ? ' (' + b.harvests.items.length + '×)' : '') : dash;
        },
        csv: [
          mass(T.harvestsCol, function (b) {
            return b.harvests && b.harvests.total;
          }),
          plain(T.csvCount, function (b) {
            return b.harvests && b.harvests.items.length;
          })
        ]
      },
      {
        key: 'feedings',
        title: T.feedingsCol,
        hint: T.feedingsHint,
        text: function (b) {
          return b.feedings ? ctx.fmt(b.feedings.total) + (b.feedings.items.length ? ' (' + b.feedings.items.length + '×)' : '') : dash;
        },
        csv: [
          mass(T.feedingsCol, function (b) {
            return b.feedings && b.feedings.total;
          }),
          plain(T.csvCount, function (b) {
            return b.feedings && b.feedings.items.length;
          })
        ]
      },
      {
        key: 'winter',
        title: T.winterCol,
        hint: T.winterHint,
        text: function (b) {
          return b.winter ? ctx.fmt(b.winter.value) + (b.winter.partial ? ' (' + ctx.i18n.t('until', { date: day(b.winter.to - 1) }) + ')' : '') : dash;
        },
        csv: [
          mass(T.winterCol, function (b) {
            return b.winter && b.winter.value;
          }),
          plain(T.csvFrom, function (b) {
            return b.winter && date(b.winter.from);
          }),
          plain(T.csvTo, function (b) {
            return b.winter && date(b.winter.to - 1);
          })
        ]
      },
      {
        key: 'swarms',
        title: T.swarms,
        hint: T.swarmsHint,
        text: function (b) {
          return b.days
            ? b.swarms.length
              ? b.swarms
                  .map(function (x) {
                    return day(x.t) + ' ' + ctx.fmt(-x.drop, true);
                  })
                  .join(', ')
              : '0'
            : dash;
        },
        csv: [
          plain(T.swarms, function (b) {
            return b.days ? b.swarms.length : null;
          }),
          plain(T.csvDates, function (b) {
            return b.swarms
              .map(function (x) {
                return date(x.t);
              })
              .join(' ');
          })
        ]
      }
    ];
  }

  // The columns of the comparison of hives over a range (series.js: rangeFigures), as above.
  function compareColumns(ctx) {
    var T = ctx.i18n.texts,
      day = function (t) {
        return ctx.i18n.dayMonth(t);
      };
    var date = function (t) {
      return t == null ? null : ctx.i18n.isoDate(t, false);
    };
    var mass = function (title, f) {
      return {
        title: title,
        digits: 3,
        value: function (x) {
          return ctx.kg(f(x));
        }
      };
    };
    return [
      {
        key: 'gain',
        title: T.gainCol,
        hint: T.gainHint,
        text: function (x) {
          return ctx.fmt(x.gain, true);
        },
        csv: [
          mass(T.gainCol, function (x) {
            return x.gain;
          })
        ]
      },
      {
        key: 'weight',
        title: T.weightEndCol,
        hint: T.weightEndHint,
        text: function (x) {
          return x.weight === x.weight ? ctx.fmt(x.weight) + ' (' + day(x.weightDay) + ')' : '–';
        },
        csv: [
          {
            title: T.weightEndCol,
            digits: 3,
            value: function (x) {
              return x.weight === x.weight ? ctx.kg(x.weight) : null;
            }
          },
          {
            title: T.csvDate,
            digits: 0,
            value: function (x) {
              return date(x.weightDay);
            }
          }
        ]
      },
      {
        key: 'bestDay',
        title: T.bestDay,
        hint: T.bestDayHint,
        text: function (x) {
          return x.bestDay ? ctx.fmt(x.bestDay.value, true) + ' (' + day(x.bestDay.day) + ')' : '–';
        },
        csv: [
          {
            title: T.bestDay,
            digits: 3,
            value: function (x) {
              return x.bestDay && ctx.kg(x.bestDay.value);
            }
          },
          {
            title: T.csvDate,
            digits: 0,
            value: function (x) {
              return x.bestDay && date(x.bestDay.day);
            }
          }
        ]
      },
      {
        key: 'losses',
        title: T.lossesCol,
        hint: T.lossesHint,
        text: function (x) {
          return ctx.fmt(x.losses, true);
        },
        csv: [
          mass(T.lossesCol, function (x) {
            return x.losses;
          })
        ]
      },
      {
        key: 'swarms',
        title: T.swarms,
        hint: T.swarmsHint,
        text: function (x) {
          return x.swarms.length
            ? x.swarms
                .map(function (w) {
                  return day(w.t) + ' ' + ctx.fmt(-w.drop, true);
                })
                .join(', ')
            : '0';
        },
        csv: [
          {
            title: T.swarms,
            digits: 0,
            value: function (x) {
              return x.swarms.length;
            }
          },
          {
            title: T.csvDates,
            digits: 0,
            value: function (x) {
              return x.swarms
                .map(function (w) {
                  return date(w.t);
                })
                .join(' ');
            }
          }
        ]
      }
    ];
  }

  // The figures of one hive's season as a definition list.
  function figures(b, ctx) {
    var dl = document.createElement('dl');
    dl.className = 'zv-figures';
    columns(ctx).forEach(function (c) {
      var dt = document.createElement('dt');
      dt.textContent = c.title;
      dt.title = c.hint;
      var dd = document.createElement('dd');
      dd.textContent = c.text(b);
      dd.setAttribute('data-key', c.key);
      var pair = document.createElement('div');
      pair.appendChild(dt);
      pair.appendChild(dd);
      // The items of the figure (each flow) as a second description of it.
      var more = c.detail ? c.detail(b) : [];
      if (more.length) {
        var list = document.createElement('dd');
        list.className = 'zv-figure-list';
        var ul = document.createElement('ul');
        more.forEach(function (line) {
          var li = document.createElement('li');
          li.textContent = line;
          ul.appendChild(li);
        });
        list.appendChild(ul);
        pair.appendChild(list);
      }
      dl.appendChild(pair);
    });
    return dl;
  }

  // The rows in the order of a ranking: rank { title (of its own column, or null), value(row) ->
  // grams or null }; the largest first, those without a value last in their order. Each row
  // gets its `rank` (1 for the first; equal values share it) and `rankValue`.
  function ranked(rows, rank) {
    var out = rows.map(function (r, i) {
      return Object.assign({ order: i, rankValue: r.balance ? rank.value(r) : null }, r);
    });
    out.sort(function (a, b) {
      var x = a.rankValue,
        y = b.rankValue;
      if (x == null || y == null) return (x == null) - (y == null) || a.order - b.order;
      return y - x || a.order - b.order;
    });
    out.forEach(function (r, i) {
      r.rank = r.rankValue == null ? null : i && out[i - 1].rankValue === r.rankValue ? out[i - 1].rank : i + 1;
    });
    return out;
  }

  // The table of all hives for one season, ranked (see ranked). rows: [{ hive, name, balance |
  // null (not loaded; with `empty`, nothing to show) }]; cols: the columns (those of the season
  // balance when not given).
  function table(rows, ctx, onChoose, rank, cols) {
    var T = ctx.i18n.texts;
    cols = cols || columns(ctx);
    rows = ranked(rows, rank);
    var byFlow = rank.title != null;
    var t = document.createElement('table');
    t.className = 'table table-condensed table-hover zv-balance-table';
    var head = t.createTHead().insertRow();
    [
      { title: T.rankCol, hint: '' },
      { title: T.hiveCol, hint: '' }
    ]
      .concat(byFlow ? [{ title: rank.title, hint: '' }] : [], cols)
      .forEach(function (c) {
        var th = document.createElement('th');
        th.textContent = c.title;
        if (c.hint) th.title = c.hint;
        head.appendChild(th);
      });
    var body = t.createTBody();
    rows.forEach(function (r) {
      var tr = body.insertRow();
      tr.setAttribute('data-id', r.hive.id);
      ZV.tables.cell(tr, r.rank == null ? '–' : r.rank + '.', 'zv-num zv-rank');
      // The hive's name chooses it (a button, for the keyboard); so does a click on its row.
      var name = ZV.tables.cell(tr, '', 'zv-balance-hive');
      var sw = document.createElement('span');
      sw.className = 'zv-swatch';
      sw.setAttribute('aria-hidden', 'true');
      sw.style.background = r.hive.color;
      name.appendChild(sw);
      var label = document.createElement(onChoose ? 'button' : 'span');
      label.textContent = r.name;
      label.title = r.name;
      if (onChoose) {
        label.type = 'button';
        label.className = 'zv-choose';
      }
      name.appendChild(label);
      if (byFlow) ZV.tables.cell(tr, r.rankValue == null ? (r.balance ? '–' : '…') : ctx.fmt(r.rankValue, true), 'zv-num').setAttribute('data-key', 'rank');
      cols.forEach(function (c) {
        ZV.tables.cell(tr, r.balance ? c.text(r.balance) : r.empty ? '–' : '…', 'zv-num').setAttribute('data-key', c.key);
      });
      if (onChoose)
        tr.addEventListener('click', function () {
          onChoose(r.hive.id);
        });
    });
    return t;
  }

  // The CSV of that table, in its order and the page's units and language.
  function csv(rows, ctx, rank, cols) {
    rows = ranked(rows, rank);
    var out = [
      {
        title: ctx.i18n.texts.rankCol,
        digits: 0,
        value: function (i) {
          return rows[i].rank;
        }
      },
      {
        title: ctx.i18n.texts.hiveCol,
        value: function (i) {
          return rows[i].name;
        }
      }
    ];
    if (rank.title != null)
      out.push({
        title: rank.title,
        digits: 3,
        value: function (i) {
          var g = rows[i].rankValue;
          return g == null ? null : ctx.kg(g);
        }
      });
    (cols || columns(ctx)).forEach(function (c) {
      c.csv.forEach(function (x) {
        out.push({
          title: x.title,
          digits: x.digits,
          value: function (i) {
            return rows[i].balance ? x.value(rows[i].balance) : null;
          }
        });
      });
    });
    return ZV.csv.build(out, rows.length, { sep: ctx.i18n.csvSep, decimal: ctx.i18n.decimal });
  }

  ZV.balanceView = { columns: columns, compareColumns: compareColumns, figures: figures, ranked: ranked, table: table, csv: csv };
})(self);
