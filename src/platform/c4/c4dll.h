#pragma once

// c4dll: the xBase table library of the legacy patient-table tool. It reads
// and writes FoxPro 2.x tables (".DBF"), their memo files (".FPT") and their
// compound compact production index (".CDX") in the formats other xBase
// programs use, behind the C-style interface the tool was written against.
//
// Results are integers: 0 for success, positive values for where a move or
// seek ended (r4...), negative values for errors (e4..., also kept in
// CODE4::errorCode together with a sentence that error4text gives).
//
// The data file is the only source of truth. At open, each tag of the
// production index is rebuilt in memory from the rows. Changes (rows
// added by d4append, a changed record left by a move or d4appendStart) are
// held until the next move, d4flush, d4unlock or d4close, which writes
// them: first the whole new index file, staged and synced beside the old
// one, then memos, records and header, and last the rename of the new
// index into place. So other programs find a correct index, and a write
// that fails before the rename changes no file: the call reports it and
// the table goes back to what its files hold.
//
// The table is locked from open to close, d4flush and d4unlock keeping the
// lock: exclusively for a run that will change it, shared for one that only
// reads (CODE4::readOnly), so the tool's runs never interleave. A run that
// opened a table for reading and finds it must change it closes it, opens
// it again writable (readOnly 0) and reads it anew.

namespace c4 {
class Context;
}

// Where a move or a seek ended.
constexpr int r4success = 0;
constexpr int r4after = 2;   // the seek stopped on the next larger key
constexpr int r4eof = 3;     // past the last row or key
constexpr int r4bof = 4;     // before the first row or key
constexpr int r4entry = 5;   // no such record
constexpr int r4unique = 20;          // a unique tag already holds the key: refused
constexpr int r4uniqueContinue = 25;  // a unique tag keeps the first row of a key only

// CODE4::accessMode.
constexpr int OPEN4DENY_NONE = 0;
constexpr int OPEN4DENY_RW = 2;

// code4indexFormat: the only index format, the compound compact index.
constexpr int r4cdx = 200;

// FIELD4INFO::nulls of a field that accepts nulls.
constexpr unsigned short r4null = 190;

// Errors.
constexpr int e4close = -10;
constexpr int e4create = -20;
constexpr int e4lock = -50;
constexpr int e4open = -60;
constexpr int e4read = -100;
constexpr int e4write = -200;
constexpr int e4data = -210;    // the data or memo file is damaged
constexpr int e4index = -300;   // the index file is missing, damaged or not understood
constexpr int e4tagName = -330;
constexpr int e4expr = -400;    // an expression the library does not support
constexpr int e4memory = -920;
constexpr int e4parm = -930;
constexpr int e4parmNull = -935;
constexpr int e4struct = -970;  // misuse: an unbound object or a mismatched structure

// How long an open waits at most for another run's table lock, in
// hundredths of a second, readers and writers alike: ten minutes. The
// longest work another run holds the table for is the first open of an
// older table, its conversion to the current layout and the writing of
// every patient file: on 100,000 patients about 13 s on a local disk, and
// past a minute on a loaded machine, where runs started together behind it
// also queue behind one another. The bound leaves ten times that to spare;
// it counts from the start of the wait, not from the holder's last sign of
// progress, which a waiter cannot see.
constexpr int kC4LockWait = 60000;

// code4initLow's version check.
constexpr long kC4VersionId = 6503011;

// The library context. The caller owns the structure; code4initLow fills
// the settings with their defaults (shown after each), which the caller
// may change before opening tables.
struct CODE4 {
  int autoOpen;          // 1: d4open also opens the production index (a table that
                         // announces one cannot be changed without it)
  int errOpen;           // 1: d4open reports a failure through error4default
  int errCreate;         // 1: d4create reports a failure
  int errTagName;        // 0: d4tag reports an unknown tag name when 1
  int errOff;            // 0: 1 keeps error texts without printing them
  int safety;            // 0: 1 makes d4create refuse to replace existing files
  int readOnly;          // 0: says whether the run will change the tables it opens:
                         // 0 opens them writable under an exclusive lock, taken before
                         // anything is read, so no other run comes between a check and a
                         // write; 1 opens them without write access under a shared lock,
                         // held together with other readers
  int accessMode;        // OPEN4DENY_NONE: OPEN4DENY_RW makes a table opened without write
                         // access take the exclusive lock all the same, keeping out every
                         // other run while it is read
  int lockAttempts;      // 5: with lockDelay, a wait for the table lock shorter than
  int lockDelay;         // 20: lockWait counts only when it is longer (hundredths of a second)
  int lockEnforce;       // 0: 1 makes field lock checks report unlocked records
  int errDefaultUnique;  // 20: how unique tags read from an index act (r4unique or r4uniqueContinue)
  int memSizeMemo;       // 128: block size of the memo files d4create makes
  int codePage;          // 1252: code page of the tables d4create makes
  int lockWait;          // kC4LockWait: hundredths of a second d4open waits at most for
                         // the table lock before it fails with e4lock
  int errorCode;         // the last error, 0 when none
  c4::Context* impl;     // the library's own state
};

// A table handle. The members are those callers may read or set directly.
struct DATA4 {
  CODE4* c4;
  int recordChanged;  // the record buffer holds changes not yet written
  char nullFlags;     // '0' when the table carries a null-flags field, else 0
};

// The memo part of a memo field.
struct F4MEMO {
  int isChanged;  // the memo text differs from the memo file
};

// A field handle, valid while its table is open.
struct FIELD4 {
  DATA4* data;
  F4MEMO* memo;  // null for a field without a memo part
};

struct TAG4 {};
struct INDEX4 {};
struct RELATE4 {
  DATA4* data;  // null once the table is closed
};

// Field list of d4create, ended by an entry whose name is null.
struct FIELD4INFO {
  const char* name;
  short type;
  unsigned short len;
  unsigned short dec;
  unsigned short nulls;
};

// Tag list of d4create, ended by an entry whose name is null. `unique` is 0,
// r4unique or r4uniqueContinue; `filter` may be null or empty.
struct TAG4INFO {
  const char* name;
  const char* expression;
  const char* filter;
  short unique;
  unsigned short descending;
};

// Context.
int code4initLow(CODE4* c4, const char* protocol, long versionId, long structSize, int reserved);
int code4initUndo(CODE4* c4);
int code4indexFormat(CODE4* c4);
// Reports an error with the location that found it; c4 may be null.
int error4default(CODE4* c4, int errorCode, long location);
// The sentence of the last error, "" when none.
const char* error4text(CODE4* c4);

// Tables. A name without extension gets ".dbf"; letter case of file names
// is ignored when looking them up. The table is locked from open to close;
// an open that waited for the lock checks that the name still leads to the
// file it locked (another run may have renamed a new table over it) and
// opens the new one if not.
DATA4* d4open(CODE4* c4, const char* name);
DATA4* d4create(CODE4* c4, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags);
int d4close(DATA4* data);
INDEX4* d4index(DATA4* data, const char* name);
const char* d4fileName(DATA4* data);
int d4numFields(DATA4* data);
FIELD4* d4fieldJ(DATA4* data, int j);

// Navigation. A null tag gives record order.
TAG4* d4tag(DATA4* data, const char* name);
void d4tagSelect(DATA4* data, TAG4* tag);
TAG4* d4tagSelected(DATA4* data);
TAG4* d4tagNext(DATA4* data, TAG4* tag);
int d4top(DATA4* data);
int d4skip(DATA4* data, long n);
int d4eof(DATA4* data);
int d4positionSet(DATA4* data, double position);
int d4seek(DATA4* data, const char* value);
int d4seekN(DATA4* data, const char* value, short length);
int d4seekNext(DATA4* data, const char* value);
long d4recNoLow(DATA4* data);
int d4goLow2(DATA4* data, long recNo, short flushFirst, short lockRecord);
long d4recCountDo2(DATA4* data);

// Records. d4append checks the unique tags (r4unique refuses) and adds the
// row in memory; d4flush, d4unlock and d4close give the result of writing
// what is pending, r4unique for a changed record a unique tag refuses
// (which is then dropped, nothing written), or a negative error.
int d4appendStart(DATA4* data, int useMemoEntries);
void d4blank(DATA4* data);
int d4append(DATA4* data);
void d4delete(DATA4* data);
void d4recall(DATA4* data);
int d4deleted(DATA4* data);
int d4changed(DATA4* data, int flag);
int d4flush(DATA4* data);
// Writes the production index file afresh from the rows (after d4flush).
int d4reindex(DATA4* data);
int d4unlock(DATA4* data);
int d4lockTest(DATA4* data, long recNo);

// Fields.
int f4memoAssignN(FIELD4* field, const char* value, unsigned length);
int f4type(FIELD4* field);
unsigned long f4len(FIELD4* field);
const char* f4name(FIELD4* field);
int f4decimals(FIELD4* field);
int f4nullable(FIELD4* field);
char* f4ptr(FIELD4* field);
long f4long(FIELD4* field);
const char* f4dateTime(FIELD4* field);
const char* f4currency(FIELD4* field, short decimals);
void f4assignNotNull(FIELD4* field);

// Memos.
char* f4memoStr(FIELD4* field);
unsigned long f4memoLen(FIELD4* field);
char* f4memoPtr(FIELD4* field);
int f4memoSetLen(FIELD4* field, unsigned long length);

// Relations.
RELATE4* relate4init(DATA4* data);
int relate4free(RELATE4* relate, int closeFiles);

// Utilities.
long c4atol(const char* text, int length);
void c4ltoa45(long value, char* out, int width);
void c4dtoa45(double value, char* out, int width, int decimals);
void c4upper(char* text);
unsigned u4ncpy(char* to, const char* from, unsigned size);
void* u4allocDefault(long size);
void* u4allocErDefault(CODE4* c4, long size);
int u4allocAgainDefault(CODE4* c4, char** block, unsigned* size, unsigned newSize);
void* u4allocFreeDefault(CODE4* c4, long size);
void u4freeDefault(void* block);
