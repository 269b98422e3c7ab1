// The Apps Script the program gives the shop, run with small fakes of the Sheet and content
// services: it keeps the tables, stores the raw text in 40000-character pieces and gives it back
// joined unchanged, and refuses a wrong or never-set secret.
'use strict';
const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

const source = fs.readFileSync(process.argv[2], 'utf8');
const placeholder = 'PUT-YOUR-SECRET-WORD-HERE';
assert.ok(source.split('\n')[0].startsWith('// Tillora backup script'));

// Arrays made inside the script's context have that context's prototypes; compare plain copies.
const plain = (value) => JSON.parse(JSON.stringify(value));

class FakeRange {
  constructor(sheet, row, column, rows, columns) {
    Object.assign(this, {sheet, row, column, rows, columns});
  }
  setValues(values) {
    assert.strictEqual(values.length, this.rows);
    values.forEach((cells, i) => {
      assert.strictEqual(cells.length, this.columns);
      this.sheet.cells[this.row - 1 + i] = cells.slice();
    });
  }
  getValues() {
    return this.sheet.cells.slice(this.row - 1, this.row - 1 + this.rows)
        .map((cells) => cells.slice(this.column - 1, this.column - 1 + this.columns));
  }
  setNumberFormat(format) {
    this.sheet.format = format;
  }
}

class FakeSheet {
  constructor() {
    this.cells = [];
    this.format = null;
  }
  clear() {
    this.cells = [];
    this.format = null;
  }
  clearContents() {
    this.cells = [];
  }
  getLastRow() {
    return this.cells.length;
  }
  getRange(row, column, rows, columns) {
    return new FakeRange(this, row, column, rows, columns);
  }
}

function load(secret) {
  const sheets = new Map();
  const book = {
    getSheetByName: (name) => sheets.get(name) || null,
    insertSheet: (name) => {
      const sheet = new FakeSheet();
      sheets.set(name, sheet);
      return sheet;
    },
  };
  const context = {
    SpreadsheetApp: {getActiveSpreadsheet: () => book},
    ContentService: {
      MimeType: {JSON: 'application/json'},
      createTextOutput: (text) => ({
        text,
        mime: null,
        setMimeType(mime) {
          this.mime = mime;
          return this;
        },
      }),
    },
  };
  vm.createContext(context);
  vm.runInContext(source.replace("'" + placeholder + "'", JSON.stringify(secret)), context);
  const reply = (output) => {
    assert.strictEqual(output.mime, 'application/json');
    return JSON.parse(output.text);
  };
  return {
    sheets,
    post: (body) => reply(context.doPost({postData: {contents: JSON.stringify(body)}})),
    get: (parameter) => reply(context.doGet({parameter})),
  };
}

const app = load('s3cret');
assert.deepStrictEqual(app.get({secret: 's3cret'}),
                       {ok: false, error: 'No backup in the Sheet yet'});
assert.deepStrictEqual(app.post({secret: 'nope', tables: {}, raw: 'x'}),
                       {ok: false, error: 'Wrong secret'});
assert.deepStrictEqual(app.get({secret: 'nope'}), {ok: false, error: 'Wrong secret'});

// 90000 characters: pieces of 40000, 40000 and 10000, joined back unchanged.
let raw = '';
while (raw.length < 90000) raw += JSON.stringify({app: 'tillora', n: raw.length, t: 'ok "q" \\'});
raw = raw.slice(0, 90000);
const tables = {
  Sales: [['Invoice', 'Total'], ['INV-1', 499], ["'=1+1", 0]],
  Stock: [['Product']],
  Empty: [],
};
const posted = app.post({secret: 's3cret', tables, raw});
assert.strictEqual(posted.ok, true);
assert.ok(!Number.isNaN(Date.parse(posted.at)) && posted.at.endsWith('Z'));
assert.deepStrictEqual(plain(app.sheets.get('Sales').cells), tables.Sales);
assert.deepStrictEqual(plain(app.sheets.get('Stock').cells), [['Product']]);
assert.deepStrictEqual(plain(app.sheets.get('Empty').cells), []);
const store = app.sheets.get('_backup');
assert.deepStrictEqual(store.cells.map((row) => row[0].length), [40000, 40000, 10000]);
assert.strictEqual(store.format, '@');
assert.deepStrictEqual(app.get({secret: 's3cret'}), {ok: true, raw});

// A second backup replaces the first, also in a table that now has fewer rows.
app.post({secret: 's3cret', tables: {Sales: [['Invoice', 'Total']]}, raw: 'short'});
assert.deepStrictEqual(plain(app.sheets.get('Sales').cells), [['Invoice', 'Total']]);
assert.deepStrictEqual(app.get({secret: 's3cret'}), {ok: true, raw: 'short'});

// A cut never splits a character written as two UTF-16 units.
const emoji = 'a'.repeat(39999) + '\u{1F600}' + 'b';
app.post({secret: 's3cret', tables: {}, raw: emoji});
assert.deepStrictEqual(store.cells.map((row) => row[0].length), [39999, 3]);
assert.deepStrictEqual(app.get({secret: 's3cret'}), {ok: true, raw: emoji});

// A script whose secret was never set refuses everyone, including the placeholder itself.
const unset = load(placeholder);
assert.strictEqual(unset.post({secret: placeholder, tables: {}, raw: 'x'}).ok, false);
assert.strictEqual(unset.get({secret: placeholder}).ok, false);
assert.strictEqual(load('').get({secret: ''}).ok, false);

console.log('sheet backup script: all checks passed');
