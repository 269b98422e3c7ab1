// Tillora backup script: replace PUT-YOUR-SECRET-WORD-HERE below with a secret word of your own and type the same word as "Secret" in the app.
var SECRET = 'PUT-YOUR-SECRET-WORD-HERE';

// A Sheet cell holds at most 50000 characters; the raw backup goes in pieces below that.
var PIECE = 40000;
var PLACEHOLDER = 'PUT-YOUR-' + 'SECRET-WORD-HERE';

function answer(result) {
  return ContentService.createTextOutput(JSON.stringify(result))
      .setMimeType(ContentService.MimeType.JSON);
}

// A script whose secret was never set would let anyone who knows the placeholder in.
function secretRefusal(given) {
  if (SECRET === '' || SECRET === PLACEHOLDER) {
    return {ok: false, error: 'Set your own secret word in the Sheet script first'};
  }
  if (given !== SECRET) return {ok: false, error: 'Wrong secret'};
  return null;
}

function sheetNamed(book, name) {
  return book.getSheetByName(name) || book.insertSheet(name);
}

function writeTable(book, name, rows) {
  var sheet = sheetNamed(book, name);
  sheet.clearContents();
  var width = 0;
  for (var i = 0; i < rows.length; i++) width = Math.max(width, rows[i].length);
  if (rows.length === 0 || width === 0) return;
  var block = rows.map(function (row) {
    var cells = row.slice();
    while (cells.length < width) cells.push('');
    return cells;
  });
  sheet.getRange(1, 1, block.length, width).setValues(block);
}

// Pieces of PIECE characters, one shorter where a cut would split a character written as two
// UTF-16 units, so that every cell holds whole characters.
function pieces(raw) {
  var result = [];
  var at = 0;
  while (at < raw.length) {
    var end = Math.min(at + PIECE, raw.length);
    var last = raw.charCodeAt(end - 1);
    if (end < raw.length && last >= 0xD800 && last <= 0xDBFF) end -= 1;
    result.push([raw.substring(at, end)]);
    at = end;
  }
  return result;
}

function doPost(e) {
  var body = JSON.parse(e.postData.contents);
  var refusal = secretRefusal(body.secret);
  if (refusal) return answer(refusal);
  var book = SpreadsheetApp.getActiveSpreadsheet();
  var tables = body.tables || {};
  Object.keys(tables).forEach(function (name) {
    writeTable(book, name, tables[name] || []);
  });
  var store = sheetNamed(book, '_backup');
  store.clear();
  var rows = pieces(String(body.raw || ''));
  if (rows.length > 0) {
    var range = store.getRange(1, 1, rows.length, 1);
    range.setNumberFormat('@');
    range.setValues(rows);
  }
  return answer({ok: true, at: new Date().toISOString()});
}

function doGet(e) {
  var given = e && e.parameter ? e.parameter.secret : undefined;
  var refusal = secretRefusal(given);
  if (refusal) return answer(refusal);
  var store = SpreadsheetApp.getActiveSpreadsheet().getSheetByName('_backup');
  if (!store) return answer({ok: false, error: 'No backup in the Sheet yet'});
  var count = store.getLastRow();
  var raw = '';
  if (count > 0) {
    raw = store.getRange(1, 1, count, 1).getValues().map(function (row) {
      return String(row[0]);
    }).join('');
  }
  return answer({ok: true, raw: raw});
}
