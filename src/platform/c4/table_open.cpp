// Opening, creating and closing a table, and its production index.

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/c4/cdx_reader.h"
#include "platform/c4/cdx_writer.h"
#include "platform/c4/code_page.h"
#include "platform/c4/raw_file.h"
#include "platform/c4/table.h"
#include "platform/c4/table_lock.h"
#include "platform/code_page.h"

namespace c4 {

namespace {

// Returns the last dot only if it comes after the last separator, and the string length otherwise.
// "dir.v/tbl" has its dot at 3 and its slash at 5, so it returns 9, meaning no extension.
size_t ExtensionStart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path.size();
  return dot;
}

// Adds ".dbf" only to a name without an extension: "orders" becomes "orders.dbf", while
// "orders.DAT" is left as it is.
std::string WithExtension(const std::string& name) {
  std::string path = NormalizeSeparators(name);
  return ExtensionStart(path) == path.size() ? path + ".dbf" : path;
}

// Upper-cases ASCII letters only; all other bytes are left as they are.
std::string UpperName(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// True only for an extension with at least one A–Z letter and no a–z letter. ".DBF" gives true,
// while ".Dbf", ".123" and no extension give false.
bool IsUpperExtension(const std::string& path) {
  std::string ext = path.substr(ExtensionStart(path));
  bool upper = false;
  for (char c : ext) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') upper = true;
  }
  return upper;
}

// Files made by Create, removed again when a later step fails.
class MadeFiles {
 public:
  // Every early return in Create runs this and unlinks each file added so far, unless Keep was
  // called first.
  ~MadeFiles() {
    if (keep_) return;
    for (const std::string& path : paths_) ::unlink(path.c_str());
  }
  void Add(const std::string& path) { paths_.push_back(path); }
  void Keep() { keep_ = true; }

 private:
  std::vector<std::string> paths_;
  bool keep_ = false;
};

}  // namespace

// Replaces the extension of `dbf_path` with `extension` and passes the result through
// FindIgnoringCase.
std::string SiblingPath(const std::string& dbf_path, const char* extension) {
  return FindIgnoringCase(dbf_path.substr(0, ExtensionStart(dbf_path)) + extension);
}

Field::Field(DATA4* table, const FieldDesc* desc, MemoSlot* slot) : desc_(desc) {
  data = table;
  memo = slot;
}

Table::~Table() = default;

// Only a failure in OpenFiles makes this return null. Index problems go to `index_err` and errors
// from Top are dropped, so the table is returned without an index.
std::unique_ptr<Table> Table::Open(CODE4* c4, const std::string& name, const TableOptions& options,
                                   Error* err, Error* index_err) {
  std::string path = FindIgnoringCase(WithExtension(name));
  std::unique_ptr<Table> table(new Table);
  table->c4 = c4;
  table->recordChanged = 0;
  table->nullFlags = 0;
  if (!table->OpenFiles(path, options, err)) return nullptr;
  if (options.open_index) table->OpenIndex(path, options.default_unique, index_err);
  Error ignored;
  table->Top(&ignored);
  return table;
}

bool Table::OpenFiles(const std::string& path, const TableOptions& options, Error* err) {
  read_only_ = options.read_only;
  // Only a read-only open without `exclusive` takes a shared lock; a writable open is always
  // exclusive.
  const LockMode mode = read_only_ && !options.exclusive ? LockMode::kShared : LockMode::kExclusive;
  // `lock_wait` counts tens of milliseconds, and a negative value means no wait. For example, 50
  // gives a deadline 500 ms away.
  const LockDeadline deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(10LL * std::max(0, options.lock_wait));
  if (!OpenLocked(dbf_.file_to_open(), path, !read_only_, mode, deadline, err)) return false;
  if (!dbf_.Load(err)) return false;
  const DbfLayout& layout = dbf_.layout();
  // A table that names no code page holds the text of the machine it was
  // written on, as xBase programs read it.
  code_page_ = CodePageFromMark(layout.code_page_mark);
  if (code_page_ == 0) code_page_ = static_cast<int>(platform::AnsiCodePage());
  if (layout.HasMemo()) {
    std::string memo_path = SiblingPath(path, ".fpt");
    if (!FileExists(memo_path)) {
      return err->Fail(e4open, path + " has memo fields but its memo file " + memo_path +
                                   " is missing");
    }
    // Every memo pointer is checked against the memo file before the table is usable.
    if (!memo_.Open(memo_path, !read_only_, err) || !CheckMemoPointers(err)) return false;
  }
  for (const FieldDesc& desc : layout.fields) {
    // `memos_` and `fields_` stay parallel by field position, with a null slot for each non-memo
    // field. Each Field points into the layout owned by `dbf_`.
    memos_.emplace_back(desc.type == 'M' ? new MemoSlot() : nullptr);
    fields_.emplace_back(new Field(this, &desc, memos_.back().get()));
    if (desc.type == '0') nullFlags = '0';
  }
  // The record buffer starts as one record of spaces.
  record_.assign(layout.record_length, ' ');
  return true;
}

// Reads every record once for each memo field. Block 0 is an empty memo and is not checked, and a
// pointer that does not decode also fails.
bool Table::CheckMemoPointers(Error* err) const {
  const DbfLayout& layout = dbf_.layout();
  for (const FieldDesc& field : layout.fields) {
    if (field.type != 'M') continue;
    for (uint32_t recno = 1; recno <= dbf_.record_count(); ++recno) {
      const char* raw = dbf_.Record(recno) + field.offset;
      uint32_t block = 0;
      if (!DecodeMemoPointer(raw, field.length, &block) || (block != 0 && !memo_.BlockInFile(block))) {
        return err->Fail(e4data, path() + ": record " + std::to_string(recno) + " field " +
                                     field.name + " points at a memo outside " + memo_.path());
      }
    }
  }
  return true;
}

bool Table::OpenIndex(const std::string& path, int default_unique, Error* err) {
  std::string cdx_path = SiblingPath(path, ".cdx");
  // With no index file, this is an error only when the header flags one. Otherwise it returns
  // false without setting `err`.
  if (!FileExists(cdx_path)) {
    if (dbf_.layout().table_flags & kTableHasIndex) {
      return err->Fail(e4index, "production index " + cdx_path + " is missing");
    }
    return false;
  }
  std::vector<CdxTagInfo> infos;
  if (!ReadCdxTagsFromFile(cdx_path, &infos, err)) return false;
  std::unique_ptr<ProductionIndex> index(new ProductionIndex);
  index->path = cdx_path;
  for (CdxTagInfo& info : infos) {
    // A unique tag from the file takes the caller's `default_unique`, which may be 0, while a
    // non-unique tag stays 0.
    if (info.def.unique) info.def.unique = default_unique;
    std::unique_ptr<TagIndex> tag = TagIndex::Make(info.def, dbf_.layout(), code_page_, err);
    if (!tag) {
      err->text = cdx_path + ": " + err->text;
      return false;
    }
    // Tags are not built here; each one builds from `dbf_`'s rows at its first use.
    tag->Follow(&dbf_);
    index->tags.push_back(std::move(tag));
  }
  // `index_` is set only after every tag compiles, so a failure leaves the table with no index at
  // all.
  index_ = std::move(index);
  return true;
}

std::unique_ptr<Table> Table::Create(CODE4* c4, const std::string& name,
                                     const std::vector<FieldSpec>& fields,
                                     const std::vector<TagDef>& tags, const CreateOptions& create,
                                     const TableOptions& options, Error* err) {
  // Files already there in another letter case are the ones replaced (or,
  // with safety on, refused), as on Windows: a twin beside them could be
  // opened later in place of the new file.
  std::string path = FindIgnoringCase(WithExtension(name));
  // The case of the table's extension sets the case of the memo and index extensions, so "T.DBF"
  // gets "T.FPT" and "T.CDX".
  bool upper = IsUpperExtension(path);
  std::string base = path.substr(0, ExtensionStart(path));
  std::string memo_path = FindIgnoringCase(base + (upper ? ".FPT" : ".fpt"));
  std::string cdx_path = FindIgnoringCase(base + (upper ? ".CDX" : ".cdx"));

  // Code page 0 gives mark 0 and is accepted. Any other page that yields mark 0 has no mark and is
  // refused.
  unsigned char mark = MarkFromCodePage(create.code_page);
  if (mark == 0 && create.code_page != 0) {
    err->Fail(e4create, "code page " + std::to_string(create.code_page) + " cannot be named in a table");
    return nullptr;
  }
  DbfLayout layout;
  if (!MakeLayout(fields, mark, !tags.empty(), &layout, err)) return nullptr;
  // Every tag is compiled and the whole index image is built before any file is made, so a bad
  // expression or filter writes nothing.
  std::vector<std::unique_ptr<TagIndex>> compiled;
  for (const TagDef& def : tags) {
    compiled.push_back(TagIndex::Make(def, layout, create.code_page, err));
    if (!compiled.back()) return nullptr;
  }
  std::vector<CdxTagImage> images;
  for (const auto& tag : compiled) images.push_back({&tag->def(), tag.get()});
  std::string cdx_bytes;
  if (!tags.empty() && !BuildCdx(images, &cdx_bytes, err)) return nullptr;

  // A file is ours to remove only once we made it: a file that safety
  // kept from being replaced stays.
  MadeFiles made;
  DbfFile dbf;
  bool done = dbf.Create(path, layout, create.replace, err);
  if (dbf.file().is_open()) made.Add(path);
  if (!done) return nullptr;
  // Closed so that Open can reopen the new file with its locks.
  dbf.Close();
  if (layout.HasMemo()) {
    MemoFile memo;
    done = memo.Create(memo_path, create.memo_block_size, create.replace, err);
    if (memo.is_open()) made.Add(memo_path);
    if (!done) return nullptr;
  }
  if (!tags.empty()) {
    RawFile cdx;
    // The index file is added only after its Create succeeds, so a file that was refused is never
    // unlinked.
    if (!cdx.Create(cdx_path, create.replace, err)) return nullptr;
    made.Add(cdx_path);
    if (!cdx.WriteAt(0, cdx_bytes.data(), cdx_bytes.size(), err)) return nullptr;
  }
  // The index just written is opened whatever the context says of others.
  TableOptions open_options = options;
  open_options.open_index = true;
  Error index_err;
  std::unique_ptr<Table> table = Open(c4, path, open_options, err, &index_err);
  // Open does not fail when the index fails to open. Here that becomes a failure: the table is
  // dropped and MadeFiles removes the new files.
  if (table && !tags.empty() && !table->index_) {
    *err = index_err;
    return nullptr;
  }
  for (const TagDef& def : tags) {
    // OpenIndex replaced each unique setting with the context's default, so the caller's own
    // setting is put back by name.
    if (table) table->FindTag(def.name)->set_unique(def.unique);
  }
  // Reached with a null table when Open failed, and then the files are removed.
  if (table) made.Keep();
  return table;
}

// Returns Flush's result, but the memo and data files are closed even when the flush fails.
int Table::Close(Error* err) {
  int result = Flush(err);
  memo_.Close();
  dbf_.Close();
  return result;
}

// Having no index counts as success. Otherwise it builds a complete index image from the in-memory
// tags and stages it at the index path; nothing is replaced until the staged file commits.
bool Table::StageIndex(StagedFile* staged, Error* err) const {
  if (!index_) return true;
  std::vector<CdxTagImage> images;
  for (const auto& tag : index_->tags) images.push_back({&tag->def(), tag.get()});
  std::string bytes;
  return BuildCdx(images, &bytes, err) && staged->Stage(index_->path, bytes, err);
}

// Each tag rebuilds from the data file's rows at its next use.
void Table::RebuildTags() {
  if (!index_) return;
  for (const auto& tag : index_->tags) tag->Invalidate();
}

int Table::WriteIndex(Error* err) {
  // A clean index is not written again.
  if (!index_ || !index_->dirty) return r4success;
  StagedFile staged;
  if (!StageIndex(&staged, err) || !staged.Commit(err)) return err->code;
  index_->dirty = index_->file_behind = false;
  return r4success;
}

int Table::Reindex(Error* err) {
  if (read_only_) return err->Fail(e4write, path() + " is open for reading only");
  // The pending record is committed before the tags are rebuilt. When the flush fails, or there is
  // no index, its result is returned as it is.
  const int flushed = Flush(err);
  if (flushed < 0 || !index_) return flushed;
  RebuildTags();
  index_->dirty = true;
  return WriteIndex(err);
}

// Compares ASCII upper-cased names after cutting the wanted name to 10 characters, so
// "custnumberx" finds "CUSTNUMBER". When names repeat, the first tag wins.
TagIndex* Table::FindTag(const std::string& name) const {
  if (!index_) return nullptr;
  // An index keeps ten characters of a tag's name.
  std::string wanted = UpperName(name.substr(0, 10));
  for (const auto& tag : index_->tags) {
    if (UpperName(tag->def().name) == wanted) return tag.get();
  }
  return nullptr;
}

// A null `after` gives the first tag. The last tag, or a pointer the index does not hold, gives
// null.
TagIndex* Table::NextTag(const TagIndex* after) const {
  if (!index_) return nullptr;
  auto& tags = index_->tags;
  for (size_t i = 0; i < tags.size(); ++i) {
    if (after == nullptr) return tags[i].get();
    if (tags[i].get() == after) return i + 1 < tags.size() ? tags[i + 1].get() : nullptr;
  }
  return nullptr;
}

}  // namespace c4
