// The table functions of the C-style interface: thin forwarding to
// c4::Table, with every error kept in (and reported through) the context.

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/c4/c4dll.h"
#include "platform/c4/context.h"
#include "platform/c4/table.h"

namespace {

c4::Table* TableOf(DATA4* data) { return static_cast<c4::Table*>(data); }

// Results of moves and writes: negative ones are errors to report.
int Checked(DATA4* data, int result, const c4::Error& err) {
  if (result < 0) c4::Report(c4::CodeOf(data), err);
  return result;
}

c4::TableOptions OptionsOf(const CODE4* c4) {
  c4::TableOptions options;
  options.read_only = c4->readOnly != 0;
  options.exclusive = c4->accessMode == OPEN4DENY_RW;
  options.open_index = c4->autoOpen != 0;
  long long tries = static_cast<long long>(c4->lockAttempts) * c4->lockDelay;
  options.lock_wait = static_cast<int>(std::min<long long>(INT_MAX, std::max<long long>(c4->lockWait, tries)));
  options.default_unique = c4->errDefaultUnique == r4uniqueContinue ? r4uniqueContinue : r4unique;
  return options;
}

DATA4* Keep(CODE4* c4, std::unique_ptr<c4::Table> table) {
  DATA4* data = table.get();
  c4->impl->tables.push_back(std::move(table));
  return data;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string BaseName(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") == std::string::npos
                                     ? 0
                                     : path.find_last_of("/\\") + 1);
  return name.substr(0, name.rfind('.'));
}

bool CollectFields(const FIELD4INFO* fields, std::vector<c4::FieldSpec>* out, c4::Error* err) {
  for (const FIELD4INFO* f = fields; f != nullptr && f->name != nullptr; ++f) {
    c4::FieldSpec spec;
    spec.name = f->name;
    spec.type = static_cast<char>(f->type >= 'a' && f->type <= 'z' ? f->type - 'a' + 'A' : f->type);
    spec.length = f->len;
    spec.decimals = f->dec;
    out->push_back(spec);
  }
  if (out->empty()) return err->Fail(e4create, "no fields given");
  return true;
}

bool CollectTags(const TAG4INFO* tags, std::vector<c4::TagDef>* out, c4::Error* err) {
  for (const TAG4INFO* t = tags; t != nullptr && t->name != nullptr; ++t) {
    c4::TagDef def;
    // An index keeps ten characters of a tag's name.
    def.name = Upper(std::string(t->name).substr(0, 10));
    def.expression = t->expression ? t->expression : "";
    def.filter = t->filter ? t->filter : "";
    def.unique = t->unique;
    if (def.unique != 0 && def.unique != r4unique && def.unique != r4uniqueContinue) {
      return err->Fail(e4create, "tag " + def.name + ": unique setting " +
                                     std::to_string(def.unique) + " is not supported");
    }
    if (t->descending != 0) {
      return err->Fail(e4create, "tag " + def.name + ": descending tags are not supported");
    }
    for (const c4::TagDef& seen : *out) {
      if (seen.name == def.name) {
        return err->Fail(e4create, "two tags are named " + def.name + " in their first ten characters");
      }
    }
    out->push_back(def);
  }
  return true;
}

}  // namespace

DATA4* d4open(CODE4* c4, const char* name) {
  if (c4 == nullptr || c4->impl == nullptr || name == nullptr) return nullptr;
  c4::Error err, index_err;
  std::unique_ptr<c4::Table> table = c4::Table::Open(c4, name, OptionsOf(c4), &err, &index_err);
  if (!table) {
    c4::Report(c4, err, c4->errOpen != 0);
    return nullptr;
  }
  if (index_err.code != 0) c4::Report(c4, index_err, c4->errOpen != 0);
  return Keep(c4, std::move(table));
}

DATA4* d4create(CODE4* c4, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags) {
  if (c4 == nullptr || c4->impl == nullptr || name == nullptr) return nullptr;
  c4::Error err;
  std::vector<c4::FieldSpec> field_specs;
  std::vector<c4::TagDef> tag_defs;
  c4::CreateOptions create;
  create.code_page = c4->codePage;
  create.memo_block_size = c4->memSizeMemo > 0 ? static_cast<uint32_t>(c4->memSizeMemo) : 64;
  create.replace = c4->safety == 0;
  std::unique_ptr<c4::Table> table;
  // A table is created to be written: it opens writable whatever readOnly says.
  c4::TableOptions options = OptionsOf(c4);
  options.read_only = false;
  if (CollectFields(fields, &field_specs, &err) && CollectTags(tags, &tag_defs, &err)) {
    table = c4::Table::Create(c4, name, field_specs, tag_defs, create, options, &err);
  }
  if (!table) {
    c4::Report(c4, err, c4->errCreate != 0);
    return nullptr;
  }
  return Keep(c4, std::move(table));
}

int d4close(DATA4* data) {
  if (data == nullptr) return e4parmNull;
  CODE4* c4 = data->c4;
  c4::Error err;
  int result = TableOf(data)->Close(&err);
  if (result < 0) c4::Report(c4, err);
  // A relation may outlive its table; it then refers to none.
  for (const auto& relate : c4->impl->relations) {
    if (relate->data == data) relate->data = nullptr;
  }
  auto& tables = c4->impl->tables;
  tables.erase(std::remove_if(tables.begin(), tables.end(),
                              [data](const std::unique_ptr<c4::Table>& t) { return t.get() == data; }),
               tables.end());
  // A refused change (r4unique) was not written: the caller must hear it.
  return result;
}

INDEX4* d4index(DATA4* data, const char* name) {
  if (data == nullptr) return nullptr;
  c4::ProductionIndex* index = TableOf(data)->index();
  if (index == nullptr) return nullptr;
  if (name != nullptr && Upper(BaseName(name)) != Upper(BaseName(index->path))) return nullptr;
  return index;
}

const char* d4fileName(DATA4* data) { return data ? TableOf(data)->path().c_str() : nullptr; }

int d4numFields(DATA4* data) { return data ? TableOf(data)->field_count() : e4parmNull; }

FIELD4* d4fieldJ(DATA4* data, int j) {
  if (data == nullptr) return nullptr;
  c4::Table* table = TableOf(data);
  if (j < 1 || j > table->field_count()) {
    c4::Error err;
    err.Fail(e4parm, table->path() + ": there is no field number " + std::to_string(j));
    c4::Report(data->c4, err);
    return nullptr;
  }
  return table->field(j - 1);
}

TAG4* d4tag(DATA4* data, const char* name) {
  if (data == nullptr || name == nullptr) return nullptr;
  c4::TagIndex* tag = TableOf(data)->FindTag(name);
  if (tag == nullptr && data->c4->errTagName) {
    c4::Error err;
    err.Fail(e4tagName, TableOf(data)->path() + ": no tag named " + name);
    c4::Report(data->c4, err);
  }
  return tag;
}

void d4tagSelect(DATA4* data, TAG4* tag) {
  if (data) TableOf(data)->SelectTag(static_cast<c4::TagIndex*>(tag));
}

TAG4* d4tagSelected(DATA4* data) { return data ? TableOf(data)->selected() : nullptr; }

TAG4* d4tagNext(DATA4* data, TAG4* tag) {
  if (data == nullptr) return nullptr;
  return TableOf(data)->NextTag(static_cast<c4::TagIndex*>(tag));
}

int d4top(DATA4* data) {
  if (data == nullptr) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->Top(&err), err);
}

int d4skip(DATA4* data, long n) {
  if (data == nullptr) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->Skip(n, &err), err);
}

int d4eof(DATA4* data) { return data ? TableOf(data)->eof() : 1; }

int d4positionSet(DATA4* data, double position) {
  if (data == nullptr) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->PositionSet(position, &err), err);
}

int d4seek(DATA4* data, const char* value) {
  return d4seekN(data, value, static_cast<short>(value ? std::min<size_t>(std::strlen(value), 0x7FFF) : 0));
}

int d4seekN(DATA4* data, const char* value, short length) {
  if (data == nullptr || value == nullptr || length < 0) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->Seek(value, static_cast<size_t>(length), &err), err);
}

int d4seekNext(DATA4* data, const char* value) {
  if (data == nullptr || value == nullptr) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->SeekNext(value, std::strlen(value), &err), err);
}

long d4recNoLow(DATA4* data) { return data ? TableOf(data)->recno() : 0; }

int d4goLow2(DATA4* data, long recNo, short, short) {
  if (data == nullptr) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->Go(recNo, &err), err);
}

long d4recCountDo2(DATA4* data) {
  return data ? static_cast<long>(TableOf(data)->record_count()) : e4parmNull;
}

int d4appendStart(DATA4* data, int useMemoEntries) {
  if (data == nullptr) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->AppendStart(useMemoEntries != 0, &err), err);
}

void d4blank(DATA4* data) {
  if (data) TableOf(data)->Blank();
}

int d4append(DATA4* data) {
  if (data == nullptr) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->Append(&err), err);
}

void d4delete(DATA4* data) {
  if (data) TableOf(data)->SetDeleted(true);
}

void d4recall(DATA4* data) {
  if (data) TableOf(data)->SetDeleted(false);
}

int d4deleted(DATA4* data) { return data ? TableOf(data)->deleted() : 0; }

int d4changed(DATA4* data, int flag) {
  if (data == nullptr) return e4parmNull;
  int previous = data->recordChanged;
  if (flag >= 0) data->recordChanged = flag != 0;
  return previous;
}

int d4flush(DATA4* data) {
  if (data == nullptr) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->Flush(&err), err);
}

int d4reindex(DATA4* data) {
  if (data == nullptr) return e4parmNull;
  c4::Error err;
  return Checked(data, TableOf(data)->Reindex(&err), err);
}

// The table lock is held from open to close, so that no other run comes
// between a command's reads and its writes; unlocking writes what is
// pending.
int d4unlock(DATA4* data) { return d4flush(data); }

int d4lockTest(DATA4* data, long) { return data ? 1 : 0; }
