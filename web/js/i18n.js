// Texts of the page in Czech (the default) and English (when the browser prefers it), and the
// date and number formats that go with them.
(function (root, factory) {
  var api = factory();
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).i18n = api;
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  var TEXTS = {
    cs: {
      time: 'Čas',
      hives: 'Úly',
      hiveNamed: 'Úl {id}',
      latest: 'Poslední hmotnost',
      change7: 'Za 7 dní',
      compare: 'Porovnat',
      latestAt: 'k {date}',
      in7days: 'za 7 dní',
      compareHint: 'Přidat do grafu hmotnosti pro porovnání',
      noHives: 'Záznam neobsahuje žádné úly.',
      choose: 'Vyberte úl vlevo.',
      loading: 'Načítám data…',
      p7: '7 dní',
      p30: '30 dní',
      season: 'Sezóna',
      year: 'Rok',
      all: 'Vše',
      custom: 'Vlastní',
      from: 'Od',
      to: 'Do',
      apply: 'Zobrazit',
      reset: 'Zrušit přiblížení',
      csv: 'CSV',
      png: 'PNG',
      csvHint: 'Uložit zobrazený rozsah jako CSV',
      pngHint: 'Uložit graf jako obrázek PNG',
      settings: 'Nastavení',
      weight: 'Hmotnost',
      dailyChange: 'Denní změna',
      temperature: 'Teplota',
      humidity: 'Vlhkost',
      events: 'Události',
      interventions: 'Zásahy',
      swarms: 'Rojení',
      interventionLimit: 'Zásah: skok větší než',
      swarmLimit: 'Roj: pokles větší než',
      within: 'za',
      offsets: 'Oprava hmotnosti úlu – tára váhy',
      sideBySide: 'Roky vedle sebe',
      sideBySideLong: 'Roky vedle sebe lze ukázat pro rozsah nejvýše jednoho roku.',
      dayOfYear: 'Den',
      balance: 'Bilance sezóny',
      balanceFile: 'bilance',
      hiveCol: 'Úl',
      until: 'do {date}',
      springGain: 'Jarní přírůstek',
      bestDay: 'Nejlepší den',
      harvestsCol: 'Vytočeno',
      feedingsCol: 'Krmení',
      winterCol: 'Zimní spotřeba',
      springGainHint: 'Od nejnižší hmotnosti před červnem k nejvyšší před prvním vytáčením, bez zásahů včelaře',
      bestDayHint: 'Největší denní přírůstek bez zásahů',
      harvestsHint: 'Součet poklesů při vyznačených vytáčeních (vrácené medníky odečteny)',
      feedingsHint: 'Součet přírůstků při vyznačených krmeních',
      winterHint: 'Úbytek od posledního podzimního krmení (bez krmení od nejvyšší podzimní hmotnosti) do konce února, bez zásahů',
      swarmsHint: 'Pravděpodobná rojení s datem a úbytkem',
      flows: 'Snůšky',
      flowsHint: 'Snůšky sezóny: dny s přírůstkem nad nastavenou mez (nejvýše 2 slabší dny mezi nimi), bez zásahů a rojení; přírůstek a nejlepší den',
      flowDay: 'Snůška: den s přírůstkem aspoň',
      flowMinShort: 'celkem aspoň',
      flowMin: 'Snůška: celkem aspoň',
      flowAt: 'Snůška {from} – {to}: {gain}, nejlepší den {best} ({day})',
      rankBy: 'Pořadí podle',
      rankCol: 'Pořadí',
      relative: 'Přírůstek od začátku',
      gainSinceStart: 'Přírůstek od začátku rozsahu',
      compareTitle: 'Porovnání úlů v rozsahu',
      compareCsvHint: 'Uložit porovnání úlů jako CSV',
      compareFile: 'porovnani',
      compareFoot:
        'Vybraný úl a úly zaškrtnuté „Porovnat“, seřazené podle přírůstku v zobrazeném rozsahu. Přírůstek, nejlepší den a úbytky jsou bez zásahů včelaře.',
      gainCol: 'Přírůstek',
      gainHint: 'Od večera před prvním dnem rozsahu do posledního dne s měřením, bez zásahů včelaře',
      weightEndCol: 'Hmotnost',
      weightEndHint: 'Poslední hmotnost v rozsahu',
      lossesCol: 'Úbytky',
      lossesHint: 'Součet denních úbytků bez zásahů (i rojení)',
      rankSeason: 'snůšek sezóny',
      rankFlow: 'snůšky {from} – {to} ({hive})',
      flowGainCol: 'Přírůstek ve snůšce',
      noSeasonData: 'V této sezóně nejsou žádná měření.',
      csvFrom: 'Od',
      csvTo: 'Do',
      csvDate: 'Datum',
      csvCount: 'Počet',
      csvDates: 'Data',
      balanceCsvHint: 'Uložit bilanci všech úlů jako CSV',
      balanceFoot: 'Sezóna trvá od 1. března do konce února. Zásahy včelaře (skoky nad nastavenou mez) se do přírůstků ani úbytků nepočítají.',
      report: 'Zpráva',
      reportHint: 'Vytisknout zprávu: jedna strana A4 na úl',
      range: 'Rozsah',
      reportEvents: 'Události v rozsahu',
      reportNoEvents: 'V rozsahu nejsou žádné události.',
      reportNotLoaded: 'Data úlu nejsou načtena; tlačítko Zpráva je načte.',
      reportMoreEvents: 'a {n} dřívějších událostí',
      reportOnlyChosen: 'Vytištěn jen vybraný úl. Zprávu všech úlů vytiskne tlačítko Zpráva.',
      barScale: 'Rozsah denní změny ±',
      units: 'Jednotky',
      language: 'Jazyk',
      raw: 'měření po 10 min',
      rawN: '{n} měření',
      dailyN: '{n} dní, denní min / průměr / max',
      dragHint:
        'Táhněte myší v grafu pro přiblížení, se Shiftem (nebo pravým tlačítkem) graf posunete; Ctrl+kolečko přibližuje u ukazatele, dvojklik vrátí rozsah. Na dotykové obrazovce posun prstem a roztažení dvěma prsty. Na klávesnici v grafu: šipky posouvají, + a − přibližují, Home a End skočí na začátek a konec, Esc vrátí rozsah.',
      chartKeys: 'Grafy: šipky posouvají, + a − přibližují, Home a End skočí na začátek a konec, Esc vrátí rozsah',
      interventionAt: 'Zásah včelaře: {delta}',
      swarmAt: 'Pravděpodobné rojení: úbytek {drop}',
      eventKinds: {
        inspection: 'Prohlídka',
        feeding: 'Krmení',
        harvest: 'Vytáčení',
        swarm: 'Rojení',
        treatment: 'Léčení',
        battery: 'Baterie',
        other: 'Poznámka'
      },
      noData: 'Pro tento úl nejsou žádná měření.',
      noDataRange: 'V tomto rozsahu nejsou žádná měření.',
      excluded: 'bez zásahů',
      emptySeries: 'bez dat',
      eventKind: 'Druh',
      eventText: 'Text',
      serverError: 'Program Zuvraview ohlásil chybu: {msg}',
      recordReloading: 'Záznam se na disku změnil. Zuvraview ho načítá znovu, stránka se pak obnoví sama.',
      httpError: 'Server odpověděl stavem {status}.',
      netError: 'Nelze se spojit s programem Zuvraview. Běží ještě?',
      drawError: 'Úl nelze zobrazit ({what}).',
      jsonError: 'Odpověď serveru nelze přečíst ({what}).',
      historyFailed: 'Měření úlu „{hive}“ nelze načíst.',
      filterHives: 'Hledat úl',
      weightUnit: 'Jednotka hmotnosti',
      tempUnit: 'Jednotka teploty',
      interventionPer: 'Zásah: v čase (min)',
      swarmWindow: 'Roj: v čase (min)',
      attention: 'Co vyžaduje pozornost',
      attentionNone: 'Nic nevyžaduje pozornost.',
      attentionScope: 'posledních {days} dní záznamu, do {date}',
      attentionChecked: ['zkontrolován {count} z {total} úlů', 'zkontrolovány {count} z {total} úlů', 'zkontrolováno {count} z {total} úlů'],
      attentionJump: 'Ukázat úl {hive} kolem {date}',
      attentionKinds: {
        swarm: 'Pravděpodobné rojení',
        loss: 'Neobvyklý úbytek',
        stores: 'Málo zimních zásob',
        silent: 'Váha neměří',
        flat: 'Váha ukazuje stále stejně',
        jumping: 'Váha skáče'
      },
      attentionSwarm: 'úbytek {drop}',
      attentionLoss: '{loss} za den (úl obvykle {own}, ostatní úly {others})',
      attentionLossAlone: '{loss} za den (úl obvykle {own})',
      attentionStores: 'zbývá asi {stores}, k {spring} {atSpring} (spotřeba {rate} za den)',
      attentionSilent: 'žádné měření {hours} h, poslední {date}',
      attentionFlat: '{weight} po {hours} h',
      attentionJumping: ['{count} skok za den, největší {largest}', '{count} skoky za den, největší {largest}', '{count} skoků za den, největší {largest}'],
      attentionSettings: 'Pozornost',
      attentionDays: 'Posledních dní',
      silentHours: 'Váha neměří déle než (h)',
      lossLimit: 'Neobvyklý úbytek: aspoň',
      storesLimit: 'Zimní zásoby: méně než',
      storesEmpty: 'Úl bez zásob váží',
      flatHours: 'Stále stejná hmotnost déle než (h)',
      jumpLimit: 'Skok měření větší než',
      jumpCount: 'Skoků za den aspoň',
      empties: 'Úl bez zásob, podle úlu (prázdné: společná hodnota)',
      presets: 'Rozsah grafu',
      exports: 'Uložit a tisknout',
      dataTable: 'Data grafu v tabulce',
      balanceTable: 'Bilance sezóny všech úlů',
      compareHive: 'Porovnat {hive}',
      marks: 'Značky v grafu hmotnosti (šipkami mezi nimi)',
      ready: 'Hotovo.',
      chartSummary: '{chart}, {range}.',
      seriesSummary: '{label}: od {min} do {max}, poslední {last}.',
      seriesEmpty: '{label}: bez dat.',
      readProblems: 'Část záznamu úlu „{hive}“ nelze přečíst:',
      hivesNotArray: 'seznam úlů nemá podobu pole',
      hivesProblems: 'Seznam úlů nelze celý přečíst:',
      hivesSkipped: [
        '{count} položka seznamu úlů nemá platné „id“ a byla vynechána',
        '{count} položky seznamu úlů nemají platné „id“ a byly vynechány',
        '{count} položek seznamu úlů nemá platné „id“ a bylo vynecháno'
      ],
      hivesDuplicate: [
        '{count} položka seznamu úlů opakuje „id“ úlu uvedeného dříve a byla vynechána',
        '{count} položky seznamu úlů opakují „id“ úlů uvedených dříve a byly vynechány',
        '{count} položek seznamu úlů opakuje „id“ úlů uvedených dříve a bylo vynecháno'
      ],
      historyNotObject: 'historie úlu není objekt',
      dNotArray: 'měření („d“) nejsou pole čísel, nelze je zobrazit',
      dLength: [
        'měření („d“): na konci zbývá {count} číslo, které netvoří celý řádek (4 čísla)',
        'měření („d“): na konci zbývají {count} čísla, která netvoří celý řádek (4 čísla)',
        'měření („d“): na konci zbývá {count} čísel, která netvoří celý řádek (4 čísla)'
      ],
      dBadRows: 'měření („d“): {count} z {total} řádků neobsahuje celá nezáporná čísla a bylo vynecháno',
      dOrder: [
        'měření („d“): {count} řádek nemá rostoucí čas a byl vynechán',
        'měření („d“): {count} řádky nemají rostoucí čas a byly vynechány',
        'měření („d“): {count} řádků nemá rostoucí čas a bylo vynecháno'
      ],
      cNotArray: 'události („c“) nejsou pole textů, nelze je zobrazit',
      cSkipped: 'události („c“): {count} z {total} neodpovídá tvaru „čas|druh|text“ a bylo vynecháno',
      csvCols: {
        time: 'Čas',
        unix: 'Unixový čas',
        weight: 'Hmotnost [{w}]',
        temp: 'Teplota [{t}]',
        hum: 'Vlhkost [%]',
        mark: 'Značka',
        intervention: 'zásah',
        swarm: 'rojení',
        date: 'Datum',
        weightMin: 'Hmotnost min [{w}]',
        weightMean: 'Hmotnost průměr [{w}]',
        weightMax: 'Hmotnost max [{w}]',
        change: 'Denní změna bez zásahů [{w}]',
        tempMin: 'Teplota min [{t}]',
        tempMean: 'Teplota průměr [{t}]',
        tempMax: 'Teplota max [{t}]',
        humMean: 'Vlhkost průměr [%]'
      },
      months: ['leden', 'únor', 'březen', 'duben', 'květen', 'červen', 'červenec', 'srpen', 'září', 'říjen', 'listopad', 'prosinec'],
      monthsShort: ['led', 'úno', 'bře', 'dub', 'kvě', 'čvn', 'čvc', 'srp', 'zář', 'říj', 'lis', 'pro']
    },
    en: {
      time: 'Time',
      hives: 'Hives',
      hiveNamed: 'Hive {id}',
      latest: 'Latest weight',
      change7: '7 days',
      compare: 'Compare',
      latestAt: 'on {date}',
      in7days: 'in 7 days',
      compareHint: 'Add to the weight chart for comparison',
      noHives: 'The record holds no hives.',
      choose: 'Choose a hive on the left.',
      loading: 'Loading data…',
      p7: '7 days',
      p30: '30 days',
      season: 'Season',
      year: 'Year',
      all: 'All',
      custom: 'Custom',
      from: 'From',
      to: 'To',
      apply: 'Show',
      reset: 'Reset zoom',
      csv: 'CSV',
      png: 'PNG',
      csvHint: 'Save the shown range as CSV',
      pngHint: 'Save the chart as a PNG image',
      settings: 'Settings',
      weight: 'Weight',
      dailyChange: 'Daily change',
      temperature: 'Temperature',
      humidity: 'Humidity',
      events: 'Events',
      interventions: 'Interventions',
      swarms: 'Swarms',
      interventionLimit: 'Intervention: step above',
      swarmLimit: 'Swarm: drop above',
      within: 'within',
      offsets: 'Weight correction per hive – scale tare',
      sideBySide: 'Years side by side',
      sideBySideLong: 'Years side by side can be shown for a range of at most one year.',
      dayOfYear: 'Day',
      balance: 'Season balance',
      balanceFile: 'balance',
      hiveCol: 'Hive',
      until: 'to {date}',
      springGain: 'Spring gain',
      bestDay: 'Best day',
      harvestsCol: 'Harvested',
      feedingsCol: 'Fed',
      winterCol: 'Winter consumption',
      springGainHint: "From the lowest weight before June to the highest before the first harvest, without the beekeeper's interventions",
      bestDayHint: 'The largest daily gain without interventions',
      harvestsHint: 'The drops at the marked harvests (supers put back subtracted)',
      feedingsHint: 'The rises at the marked feedings',
      winterHint: 'The loss from the last autumn feeding (without one, from the highest autumn weight) to the end of February, without interventions',
      swarmsHint: 'Probable swarms with their date and loss',
      flows: 'Nectar flows',
      flowsHint:
        "The season's nectar flows: days gaining above the set limit (at most 2 weaker days between them), without interventions and swarms; gain and best day",
      flowDay: 'Flow: a day gaining at least',
      flowMinShort: 'in all at least',
      flowMin: 'Flow: in all at least',
      flowAt: 'Nectar flow {from} – {to}: {gain}, best day {best} ({day})',
      rankBy: 'Ranked by',
      rankCol: 'Rank',
      relative: 'Gain since the start',
      gainSinceStart: "Gain since the range's start",
      compareTitle: 'Hives compared over the range',
      compareCsvHint: 'Save the comparison of hives as CSV',
      compareFile: 'comparison',
      compareFoot:
        'The chosen hive and the hives ticked "Compare", ranked by their gain over the range shown. Gain, best day and losses leave the beekeeper\'s interventions out.',
      gainCol: 'Gain',
      gainHint: "From the evening before the range's first day to its last day with a reading, without the beekeeper's interventions",
      weightEndCol: 'Weight',
      weightEndHint: 'The last weight in the range',
      lossesCol: 'Losses',
      lossesHint: 'The daily losses added up, without interventions (swarms included)',
      rankSeason: "the season's flows",
      rankFlow: 'the flow {from} – {to} ({hive})',
      flowGainCol: 'Gain in the flow',
      noSeasonData: 'There are no readings in this season.',
      csvFrom: 'From',
      csvTo: 'To',
      csvDate: 'Date',
      csvCount: 'Count',
      csvDates: 'Dates',
      balanceCsvHint: 'Save the balance of all hives as CSV',
      balanceFoot:
        "A season runs from 1 March to the end of February. The beekeeper's interventions (steps above the set limit) count neither as gain nor as loss.",
      report: 'Report',
      reportHint: 'Print a report: one A4 page per hive',
      range: 'Range',
      reportEvents: 'Events in the range',
      reportNoEvents: 'There are no events in the range.',
      reportNotLoaded: "The hive's data are not loaded; the Report button loads them.",
      reportMoreEvents: 'and {n} earlier events',
      reportOnlyChosen: 'Only the chosen hive is printed. The Report button prints all hives.',
      barScale: 'Daily change scale ±',
      units: 'Units',
      language: 'Language',
      raw: '10-minute readings',
      rawN: '{n} readings',
      dailyN: '{n} days, daily min / mean / max',
      dragHint:
        'Drag across a chart to zoom in, with Shift (or the right button) to pan; Ctrl+wheel zooms around the pointer, double-click resets. On a touch screen swipe to pan and pinch to zoom. With the keyboard on the charts: arrows pan, + and − zoom, Home and End go to the start and the end, Esc resets.',
      chartKeys: 'Charts: arrows pan, + and − zoom, Home and End go to the start and the end, Esc resets',
      interventionAt: 'Beekeeper intervention: {delta}',
      swarmAt: 'Probable swarm: lost {drop}',
      eventKinds: {
        inspection: 'Inspection',
        feeding: 'Feeding',
        harvest: 'Harvest',
        swarm: 'Swarm',
        treatment: 'Treatment',
        battery: 'Battery',
        other: 'Note'
      },
      noData: 'There are no readings for this hive.',
      noDataRange: 'There are no readings in this range.',
      excluded: 'without interventions',
      emptySeries: 'no data',
      eventKind: 'Kind',
      eventText: 'Text',
      serverError: 'Zuvraview reported an error: {msg}',
      recordReloading: 'The record changed on disk. Zuvraview is loading it again; the page then refreshes by itself.',
      httpError: 'The server answered with status {status}.',
      netError: 'Cannot reach Zuvraview. Is it still running?',
      drawError: 'The hive cannot be shown ({what}).',
      jsonError: "The server's answer cannot be read ({what}).",
      historyFailed: 'The readings of hive "{hive}" cannot be loaded.',
      filterHives: 'Find a hive',
      weightUnit: 'Weight unit',
      tempUnit: 'Temperature unit',
      interventionPer: 'Intervention: within (min)',
      swarmWindow: 'Swarm: within (min)',
      attention: 'What needs attention',
      attentionNone: 'Nothing needs attention.',
      attentionScope: "the record's last {days} days, to {date}",
      attentionChecked: ['{count} of {total} hives checked', '{count} of {total} hives checked'],
      attentionJump: 'Show hive {hive} around {date}',
      attentionKinds: {
        swarm: 'Probable swarm',
        loss: 'Unusual loss',
        stores: 'Low winter stores',
        silent: 'Scale silent',
        flat: 'Scale reads flat',
        jumping: 'Scale jumping'
      },
      attentionSwarm: 'loss {drop}',
      attentionLoss: '{loss} in a day (the hive usually {own}, the other hives {others})',
      attentionLossAlone: '{loss} in a day (the hive usually {own})',
      attentionStores: 'about {stores} left, {atSpring} by {spring} (using {rate} a day)',
      attentionSilent: 'no reading for {hours} h, the last {date}',
      attentionFlat: '{weight} for {hours} h',
      attentionJumping: ['{count} jump in a day, the largest {largest}', '{count} jumps in a day, the largest {largest}'],
      attentionSettings: 'Attention',
      attentionDays: 'Last days',
      silentHours: 'Scale silent for more than (h)',
      lossLimit: 'Unusual loss: at least',
      storesLimit: 'Winter stores: less than',
      storesEmpty: 'A hive without stores weighs',
      flatHours: 'Same weight for more than (h)',
      jumpLimit: 'Reading jumps by more than',
      jumpCount: 'Jumps a day, at least',
      empties: 'A hive without stores, by hive (empty: the common weight)',
      presets: 'Chart range',
      exports: 'Save and print',
      dataTable: 'Chart data as a table',
      balanceTable: 'Season balance of all hives',
      compareHive: 'Compare {hive}',
      marks: 'Marks on the weight chart (arrow keys move between them)',
      ready: 'Done.',
      chartSummary: '{chart}, {range}.',
      seriesSummary: '{label}: from {min} to {max}, last {last}.',
      seriesEmpty: '{label}: no data.',
      readProblems: 'Part of the record of hive "{hive}" cannot be read:',
      hivesNotArray: 'the hive list is not an array',
      hivesProblems: 'The hive list cannot be read in full:',
      hivesSkipped: [
        '{count} entry of the hive list has no valid "id" and was left out',
        '{count} entries of the hive list have no valid "id" and were left out'
      ],
      hivesDuplicate: [
        '{count} entry of the hive list repeats the "id" of an earlier hive and was left out',
        '{count} entries of the hive list repeat the "id" of earlier hives and were left out'
      ],
      historyNotObject: "the hive's history is not an object",
      dNotArray: 'the readings ("d") are not an array of numbers and cannot be shown',
      dLength: [
        'readings ("d"): {count} number at the end does not make a whole row (4 numbers)',
        'readings ("d"): {count} numbers at the end do not make a whole row (4 numbers)'
      ],
      dBadRows: 'readings ("d"): {count} of {total} rows do not hold whole non-negative numbers and were skipped',
      dOrder: ['readings ("d"): {count} row does not advance in time and was skipped', 'readings ("d"): {count} rows do not advance in time and were skipped'],
      cNotArray: 'the events ("c") are not an array of texts and cannot be shown',
      cSkipped: 'events ("c"): {count} of {total} do not have the form "time|kind|text" and were skipped',
      csvCols: {
        time: 'Time',
        unix: 'Unix time',
        weight: 'Weight [{w}]',
        temp: 'Temperature [{t}]',
        hum: 'Humidity [%]',
        mark: 'Mark',
        intervention: 'intervention',
        swarm: 'swarm',
        date: 'Date',
        weightMin: 'Weight min [{w}]',
        weightMean: 'Weight mean [{w}]',
        weightMax: 'Weight max [{w}]',
        change: 'Daily change without interventions [{w}]',
        tempMin: 'Temperature min [{t}]',
        tempMean: 'Temperature mean [{t}]',
        tempMax: 'Temperature max [{t}]',
        humMean: 'Humidity mean [%]'
      },
      months: ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'],
      monthsShort: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']
    }
  };

  // Czech unless the browser lists English before Czech (or English alone among the two).
  function pickLanguage(languages) {
    for (var i = 0; i < (languages || []).length; i++) {
      var primary = String(languages[i]).toLowerCase().split('-')[0];
      if (primary === 'cs' || primary === 'sk') return 'cs';
      if (primary === 'en') return 'en';
    }
    return 'cs';
  }

  function format(text, params) {
    return String(text).replace(/\{(\w+)\}/g, function (m, k) {
      return params && params[k] != null ? params[k] : m;
    });
  }

  function create(lang) {
    var texts = TEXTS[lang] || TEXTS.cs;
    return {
      lang: lang,
      texts: texts,
      // A text; one given as forms is chosen by params.count (Czech: 1, 2–4, other; English:
      // 1, other).
      t: function (key, params) {
        var text = texts[key] != null ? texts[key] : key;
        if (Array.isArray(text)) text = text[pluralForm(lang, params && params.count)] || text[text.length - 1];
        return format(text, params);
      },
      decimal: lang === 'cs' ? ',' : '.',
      csvSep: lang === 'cs' ? ';' : ',',
      // 12. 6. 2023 14:30 / 12 Jun 2023 14:30 in the browser's time zone.
      date: function (t, withClock) {
        var d = new Date(t * 1000);
        var day =
          lang === 'cs'
            ? d.getDate() + '. ' + (d.getMonth() + 1) + '. ' + d.getFullYear()
            : d.getDate() + ' ' + texts.monthsShort[d.getMonth()] + ' ' + d.getFullYear();
        if (!withClock) return day;
        return day + ' ' + pad(d.getHours()) + ':' + pad(d.getMinutes());
      },
      // 12. 6. / 12 Jun: a day of the year without the year.
      dayMonth: function (t) {
        var d = new Date(t * 1000);
        return lang === 'cs' ? d.getDate() + '. ' + (d.getMonth() + 1) + '.' : d.getDate() + ' ' + texts.monthsShort[d.getMonth()];
      },
      isoDate: function (t, withClock) {
        var d = new Date(t * 1000);
        var s = d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate());
        return withClock ? s + ' ' + pad(d.getHours()) + ':' + pad(d.getMinutes()) : s;
      },
      // A count with the language's digit grouping: 12 345 / 12,345.
      count: function (n) {
        return n.toLocaleString(lang);
      },
      number: function (v, digits) {
        if (v == null || v !== v) return '–';
        var s = v.toFixed(digits);
        if (/^-0[.,]?0*$/.test(s)) s = s.slice(1);
        return lang === 'cs' ? s.replace('.', ',').replace('-', '−') : s.replace('-', '−');
      }
    };
  }

  function pad(n) {
    return n < 10 ? '0' + n : '' + n;
  }

  function pluralForm(lang, n) {
    if (n === 1) return 0;
    return lang === 'cs' && n >= 2 && n <= 4 ? 1 : 2;
  }

  return { TEXTS: TEXTS, pickLanguage: pickLanguage, format: format, create: create };
});
