// Accessibility of every view of the page: axe-core with the WCAG 2.1 A and AA rules finds
// nothing, and the page's actions can be done with the keyboard alone. The real program on
// generated records, in Debian's Chromium (playwright-core).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const H = require('./helpers');
const { status, waitDrawn, openPage } = H;

function axeSource() {
  try {
    return fs.readFileSync(require.resolve('axe-core/axe.min.js', { paths: [path.join(H.ROOT, 'web')] }), 'utf8');
  } catch (e) {
    return null;
  }
}
const AXE = axeSource();
const skip = H.missing() || (AXE ? false : 'axe-core is not installed in web/node_modules (npm ci in web/)');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// The violations on the page as it is: rule, impact and the first nodes of each.
async function axe(page) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: AXE });
  const found = await page.evaluate((tags) => window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] }), TAGS);
  return found.violations.map(
    (v) =>
      `${v.id} (${v.nodes.length}): ` +
      v.nodes
        .slice(0, 4)
        .map((n) => n.target.join(' ') + ' ' + (n.failureSummary || '').split('\n').slice(1, 2).join(''))
        .join(' | ')
  );
}

async function settle(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

describe('every view of the page passes axe-core (WCAG 2.1 A and AA)', { skip: skip || false }, () => {
  let dir, record, odd, prog, oddProg, attentionProg;
  before(async () => {
    dir = H.tempDir('zv-access-');
    record = H.generate(path.join(dir, 'three.korzuv'), ['--hives', '3', '--years', '2', '--seed', '6', '--swarm-rate', '1']);
    // A record the page cannot fully read: warnings in the list and above the charts.
    const t = 1653991200;
    odd = path.join(dir, 'odd.korzuv');
    fs.writeFileSync(
      odd,
      '{"format":1,\n"device":{"name":"Odd","sn":"X-1"},\n"hives":[\n{"id":1,"name":"Partly readable"},\n{"id":2,"name":"Nothing"}\n],\n"history":[\n' +
        `{"hive":1,"d":["a","b","c","d",${t},38000,1187,642,${t + 600},38100,1187,642],"c":["${t + 700}|feeding|Krmení 2 kg",5]},\n` +
        '{"hive":2,"d":"not rows","c":["1653991263|inspection|Prohlídka"]}\n]}\n'
    );
    prog = await H.startProgram(record, dir);
    fs.mkdirSync(path.join(dir, 'odd'));
    oddProg = await H.startProgram(odd, path.join(dir, 'odd'));
    // A record with findings in the list of what needs attention: a silent scale and a robbing.
    fs.mkdirSync(path.join(dir, 'attention'));
    attentionProg = await H.startProgram(
      H.generate(path.join(dir, 'attention.korzuv'), [
        '--hives',
        '3',
        '--years',
        '0.55',
        '--start',
        '2022-03-01',
        '--seed',
        '3',
        '--silent',
        '1:30',
        '--robbing',
        '3:2022-09-08:4'
      ]),
      path.join(dir, 'attention')
    );
  });
  after(async () => {
    if (prog) await prog.stop();
    if (oddProg) await oddProg.stop();
    if (attentionProg) await attentionProg.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  // name, launch options, program, what to do before the check
  const VIEWS = [
    ['main', {}, () => prog, async () => {}],
    [
      'zoomed',
      {},
      () => prog,
      async (page) => {
        const box = await page.locator('#chart-weight .u-over').boundingBox();
        await page.mouse.move(box.x + box.width * 0.3, box.y + 50);
        await page.mouse.down();
        await page.mouse.move(box.x + box.width * 0.5, box.y + 50, { steps: 4 });
        await page.mouse.up();
        await page.waitForFunction(() => !document.getElementById('reset-zoom').disabled);
      }
    ],
    [
      'season side by side',
      {},
      () => prog,
      async (page) => {
        await page.click('button[data-preset="season"]');
        await page.check('input[data-series="seasons"]');
        await page.waitForSelector('#chart-seasons .uplot');
      }
    ],
    [
      'hives compared by gain, ranked by a flow',
      {},
      () => prog,
      async (page) => {
        await page.click('button[data-preset="season"]');
        for (const id of ['2', '3']) await page.check(`.zv-hive[data-id="${id}"] .zv-compare input`);
        await page.check('input[data-series="relative"]');
        await page.waitForFunction(() => document.querySelectorAll('#compare-table tbody tr').length === 3);
        await page.waitForFunction(() => document.getElementById('balance-table').dataset.ready === '1', null, { timeout: 60000 });
        const flow = await page.$$eval('#balance-rank option', (os) => (os.length > 1 ? os[1].value : null));
        assert.ok(flow, 'the chosen hive has a flow to rank by');
        await page.selectOption('#balance-rank', flow);
        await page.waitForSelector('#balance-table [data-key="rank"]');
      }
    ],
    [
      'settings open',
      {},
      () => prog,
      async (page) => {
        await page.click('#settings-toggle');
        await page.waitForSelector('#settings', { state: 'visible' });
      }
    ],
    [
      'English',
      { locale: 'en-US' },
      () => prog,
      async (page) => {
        assert.equal(await page.textContent('button[data-preset="p7"]'), '7 days');
      }
    ],
    [
      'odd record',
      {},
      () => oddProg,
      async (page) => {
        await page.waitForSelector('#messages .alert-warning');
      }
    ],
    [
      'what needs attention',
      {},
      () => attentionProg,
      async (page) => {
        await page.waitForFunction(() => document.getElementById('attention-card').dataset.ready === '1', null, { timeout: 60000 });
        assert.equal(await page.locator('#attention-list li').count(), 2);
      }
    ],
    [
      'what needs attention, 412 px',
      { viewport: { width: 412, height: 915 } },
      () => attentionProg,
      async (page) => {
        await page.waitForFunction(() => document.getElementById('attention-card').dataset.ready === '1', null, { timeout: 60000 });
        await page.focus('#attention-list li button');
      }
    ],
    [
      'report',
      {},
      () => prog,
      async (page) => {
        await page.click('#print-report');
        await page.waitForFunction(() => document.getElementById('report').dataset.pages === '3', null, { timeout: 60000 });
        await page.emulateMedia({ media: 'print' });
      }
    ],
    ['412 px', { viewport: { width: 412, height: 915 } }, () => prog, async () => {}],
    [
      'data table open',
      {},
      () => prog,
      async (page) => {
        await page.click('#data-box summary');
        await page.waitForSelector('#data-table tbody tr');
      }
    ]
  ];
  for (const [name, options, program, prepare] of VIEWS) {
    it(`finds nothing on the view: ${name}`, async () => {
      const b = await H.launch(options);
      try {
        await b.page.addInitScript(() => {
          window.print = () => {};
        });
        await openPage(b, program().url + '?prefetch=1');
        await waitDrawn(b.page, '1');
        // The other hives' figures, so that the list is complete.
        await b.page.waitForFunction(() => Array.from(document.querySelectorAll('.zv-latest')).every((n) => n.textContent !== '…'), null, { timeout: 60000 });
        await prepare(b.page);
        await settle(b.page);
        await b.page.screenshot({ path: H.screenshotPath(`access-${name.replace(/\W+/g, '-')}.png`), fullPage: true });
        assert.deepEqual(await axe(b.page), [], name);
      } finally {
        await b.close();
      }
    });
  }
});

describe('the page with the keyboard alone', { skip: skip || false }, () => {
  let dir, prog, b;
  before(async () => {
    dir = H.tempDir('zv-keys-');
    const record = H.generate(path.join(dir, 'three.korzuv'), ['--hives', '3', '--years', '1', '--seed', '6']);
    prog = await H.startProgram(record, dir);
    b = await H.launch();
    await openPage(b, prog.url);
    await waitDrawn(b.page, '1');
  });
  after(async () => {
    if (b) await b.close();
    if (prog) await prog.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  const active = (page) =>
    page.evaluate(() => {
      const a = document.activeElement;
      return a.id || a.getAttribute('data-preset') || a.className + (a.closest('[data-id]') ? ' ' + a.closest('[data-id]').dataset.id : '');
    });
  // Presses Tab until `want(active element)` holds; fails after `max` presses.
  async function tabTo(page, test, max = 60) {
    for (let i = 0; i < max; i++) {
      if (await page.evaluate(test)) return;
      await page.keyboard.press('Tab');
    }
    assert.fail(`not reached by Tab, ended at ${await active(page)}`);
  }

  it('chooses hives, ranges, the order and settings, compares hives, reads marks and data, and says what is chosen', async () => {
    const page = b.page;
    // The hive list: Tab reaches it, the arrows move, Enter chooses; the chosen one is current.
    await tabTo(page, () => document.activeElement.classList.contains('zv-hive-link'));
    await page.keyboard.press('ArrowDown');
    assert.equal(await active(page), 'zv-hive-link 2');
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowUp');
    assert.equal(await active(page), 'zv-hive-link 2');
    await page.keyboard.press('Enter');
    await waitDrawn(page, '2');
    assert.deepEqual(await page.$$eval('.zv-hive-link[aria-current="true"]', (l) => l.map((x) => x.closest('[data-id]').dataset.id)), ['2']);

    // A preset, pressed and announced as pressed.
    await tabTo(page, () => document.activeElement.dataset.preset === 'all');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('status').dataset.mode === 'daily');
    assert.deepEqual(await page.$$eval('.zv-toolbar [aria-pressed]', (bs) => bs.map((x) => [x.dataset.preset, x.getAttribute('aria-pressed')])), [
      ['p7', 'false'],
      ['p30', 'false'],
      ['season', 'false'],
      ['year', 'false'],
      ['all', 'true']
    ]);

    // The marks: one Tab stop, the arrows between them, each says what it is.
    await tabTo(page, () => document.activeElement.classList.contains('zv-mark'));
    assert.equal(await page.isVisible('#tip'), true);
    const first = await page.evaluate(() => document.activeElement.getAttribute('aria-label'));
    assert.equal(await page.textContent('#tip'), first);
    const marks = await page.locator('#chart-weight .zv-mark').count();
    if (marks > 1) {
      await page.keyboard.press('ArrowRight');
      assert.notEqual(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), first);
    }
    assert.equal(await page.locator('#chart-weight .zv-mark[tabindex="0"]').count(), 1);

    // The data behind the charts, as a table.
    await tabTo(page, () => document.activeElement.tagName === 'SUMMARY');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#data-table tbody tr');
    assert.equal(await page.locator('#data-table tbody tr').count(), (await status(page)).points);
    await page.keyboard.press('Enter');

    // A row of the balance table chooses its hive.
    await tabTo(page, () => document.activeElement.classList.contains('zv-choose') && document.activeElement.closest('tr').dataset.id === '3');
    await page.keyboard.press('Enter');
    await waitDrawn(page, '3');

    // The comparison over the range: a hive ticked "Porovnat" with Space joins it; its row's
    // button chooses that hive, and the table's CSV button saves the comparison.
    await tabTo(page, () => document.activeElement.matches('.zv-hive[data-id="1"] .zv-compare input'), 200);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.querySelectorAll('#compare-table tbody tr').length === 2);
    await tabTo(page, () => document.activeElement.matches('#compare-table tr[data-id="1"] .zv-choose'), 200);
    await page.keyboard.press('Enter');
    await waitDrawn(page, '1');
    await tabTo(page, () => document.activeElement.id === 'export-compare', 200);
    const [saved] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
    assert.match(saved.suggestedFilename(), /^zuvraview-porovnani-\d{4}-\d\d-\d\d-\d{4}-\d\d-\d\d\.csv$/);

    // The balance table's order: "Pořadí podle" reached by Tab, one of the chosen hive's flows
    // picked with the arrow keys, and the table ranked by the gain over it.
    await tabTo(page, () => document.activeElement.id === 'balance-rank', 200);
    const orders = await page.$$eval('#balance-rank option', (os) => os.map((o) => o.value));
    assert.ok(orders.length > 1, 'the chosen hive has a flow to rank by');
    await page.keyboard.press('ArrowDown');
    await page.waitForSelector('#balance-table [data-key="rank"]');
    assert.equal(await page.$eval('#balance-rank', (s) => s.value), orders[1]);
    assert.equal(await active(page), 'balance-rank', 'the focus stays on the list');

    // The settings: open, named, closed with Escape, the focus back on their button.
    await page.keyboard.press('Shift+Tab');
    await tabTo(page, () => document.activeElement.id === 'settings-toggle', 200);
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#settings-toggle', 'aria-expanded'), 'true');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.getElementById('settings').contains(document.activeElement)), true);
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#settings'), false);
    assert.equal(await page.getAttribute('#settings-toggle', 'aria-expanded'), 'false');
    assert.equal(await active(page), 'settings-toggle');
  });
});

if (skip) console.log(`# browser tests skipped: ${skip}`);
