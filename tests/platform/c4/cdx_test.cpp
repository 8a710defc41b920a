// The compound index file: what the writer makes reads back key for key,
// and the reader agrees with indexes that FoxPro wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "c4_test_util.h"
#include "platform/c4/byte_order.h"
#include "platform/c4/cdx_format.h"
#include "platform/c4/cdx_reader.h"
#include "platform/c4/cdx_writer.h"
#include "platform/c4/tag_index.h"
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>

namespace {

using Keys = std::vector<std::pair<std::string, uint32_t>>;

class VectorKeys : public c4::KeyList {
 public:
  explicit VectorKeys(Keys keys) : keys_(std::move(keys)) { std::sort(keys_.begin(), keys_.end()); }
  size_t size() const override { return keys_.size(); }
  const char* KeyAt(size_t i) const override { return keys_[i].first.data(); }
  uint32_t RecnoAt(size_t i) const override { return keys_[i].second; }
  const Keys& keys() const { return keys_; }

 private:
  Keys keys_;
};

std::string Padded(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

// Levels from the root down to the leaves.
int Depth(const std::string& bytes, uint32_t node, uint32_t key_length) {
  const unsigned char* n = c4::Bytes(bytes.data()) + node;
  if (c4::LoadLe16(n) & c4::kNodeLeaf) return 1;
  return 1 + Depth(bytes, c4::LoadBe32(n + c4::kInteriorEntries + key_length + 4), key_length);
}

TEST(C4Cdx, WrittenTagsReadBackKeyForKey) {
  struct Case {
    const char* name;
    uint32_t key_length;
    Keys keys;
    int depth;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", 8, {}, 1});
  cases.push_back({"one", 8, {{"M0000001", 1}}, 1});
  Keys names, numbers, same, blanks;
  for (uint32_t i = 1; i <= 3000; ++i) {
    // Long keys that share their starts and end in blanks, as NOM+PRENOM.
    names.emplace_back(Padded(Padded("MARTIN" + std::to_string(i % 97), 40) + "Anne" + std::to_string(i), 70), i);
  }
  for (uint32_t i = 1; i <= 20000; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "M%07u", i * 7 % 20011);
    numbers.emplace_back(number, 100000 + i);  // record numbers of 17 bits
  }
  for (uint32_t i = 1; i <= 500; ++i) same.emplace_back(Padded("SAME", 16), i);
  for (uint32_t i = 1; i <= 100; ++i) blanks.emplace_back(std::string(16, ' '), i);
  cases.push_back({"names", 70, names, 4});
  cases.push_back({"numbers", 8, numbers, 3});
  cases.push_back({"one key many rows", 16, same, 2});
  cases.push_back({"blank keys", 16, blanks, 1});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorKeys keys(c.keys);
    c4::TagDef def{"T", "KEY", c.key_length > 8 ? ".NOT. DELETED()" : "", 0, c.key_length};
    std::string bytes;
    c4::Error err;
    ASSERT_TRUE(c4::BuildCdx({{&def, &keys}}, &bytes, &err)) << err.text;
    EXPECT_EQ(bytes.size() % c4::kCdxNodeSize, 0u);

    std::vector<c4::CdxTagInfo> tags;
    ASSERT_TRUE(c4::ReadCdxTags(bytes, "test.cdx", &tags, &err)) << err.text;
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].def.name, "T");
    EXPECT_EQ(tags[0].def.expression, "KEY");
    EXPECT_EQ(tags[0].def.filter, def.filter);
    EXPECT_EQ(tags[0].def.key_length, c.key_length);
    Keys read;
    ASSERT_TRUE(c4::ReadCdxKeys(bytes, "test.cdx", tags[0], &read, &err)) << err.text;
    EXPECT_EQ(read, keys.keys());
    EXPECT_EQ(Depth(bytes, tags[0].root, c.key_length), c.depth);
  }
}

TEST(C4Cdx, DirectoryListsEveryTagWithItsDefinition) {
  VectorKeys none({});
  c4::TagDef a{"CRITERE_NO", "NOM+PRENOM", ".NOT. DELETED()", 0, 70};
  c4::TagDef b{"CRITERE_NU", "NUMERO", ".NOT. DELETED() .AND. SUBSTR(NUMERO,2,1)<'A'", r4unique, 8};
  c4::TagDef c{"CRITERE_EX", "EXTNUM", ".NOT. DELETED()", r4unique, 16};
  std::string bytes;
  c4::Error err;
  ASSERT_TRUE(c4::BuildCdx({{&a, &none}, {&b, &none}, {&c, &none}}, &bytes, &err));
  std::vector<c4::CdxTagInfo> tags;
  ASSERT_TRUE(c4::ReadCdxTags(bytes, "x.cdx", &tags, &err)) << err.text;
  ASSERT_EQ(tags.size(), 3u);
  // The directory is ordered by name.
  EXPECT_EQ(tags[0].def.name, "CRITERE_EX");
  EXPECT_EQ(tags[1].def.name, "CRITERE_NO");
  EXPECT_EQ(tags[2].def.name, "CRITERE_NU");
  EXPECT_EQ(tags[2].def.filter, b.filter);
  EXPECT_EQ(tags[2].def.unique, r4unique);
  EXPECT_EQ(tags[1].def.unique, 0);

  c4::TagDef twin = a;
  EXPECT_FALSE(c4::BuildCdx({{&a, &none}, {&twin, &none}}, &bytes, &err));
}

TEST(C4Cdx, ReaderRefusesDamagedIndexes) {
  VectorKeys keys({{"AAAAAAAA", 1}, {"BBBBBBBB", 2}});
  c4::TagDef def{"T", "KEY", "", 0, 8};
  testing_support::TempDir dir;
  std::string good;
  c4::Error err;
  ASSERT_TRUE(c4::BuildCdx({{&def, &keys}}, &good, &err));
  struct Case {
    const char* name;
    size_t offset;  // where to write `value` (little-endian, 4 bytes)
    uint32_t value;
    const char* said;
  };
  // Layout of this file: directory header, the tag header at 1024, the tag's
  // root leaf at 2048, the directory's leaf at 2560.
  const Case cases[] = {
      {"directory root outside", c4::kHdrRoot, 1u << 30, "outside the file"},
      {"directory root unaligned", c4::kHdrRoot, 2561, "outside the file"},
      {"tag root outside", 1024 + c4::kHdrRoot, 99 * 512, "root node lies outside"},
      {"leaf count too large", 2048 + c4::kNodeCount, 400, "entry format"},
      {"descending tag", 1024 + c4::kHdrOrder, 1, "descending"},
      {"key length zero", 1024 + c4::kHdrKeyLength, 0, "key length 0"},
      {"directory loops", 2560 + c4::kNodeCount, 0, "loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    if (std::string(c.name) == "directory loops") {
      // An interior directory node whose only child is itself.
      unsigned char* n = c4::Bytes(&bytes[0]) + 2560;
      c4::StoreLe16(n, c4::kNodeRoot);
      c4::StoreLe16(n + c4::kNodeCount, 1);
      c4::StoreBe32(n + c4::kInteriorEntries + 10 + 4, 2560);
    } else {
      c4::StoreLe32(c4::Bytes(&bytes[0]) + c.offset, c.value);
      if (c.offset == 2048 + c4::kNodeCount || c.offset == 1024 + c4::kHdrOrder ||
          c.offset == 1024 + c4::kHdrKeyLength) {
        // Those fields are 16 bits wide; put back the bytes after them.
        std::copy(good.begin() + c.offset + 2, good.begin() + c.offset + 4, bytes.begin() + c.offset + 2);
      }
    }
    std::vector<c4::CdxTagInfo> tags;
    Keys read;
    const bool tags_read = c4::ReadCdxTags(bytes, "bad.cdx", &tags, &err);
    bool ok = tags_read && c4::ReadCdxKeys(bytes, "bad.cdx", tags[0], &read, &err);
    EXPECT_FALSE(ok);
    EXPECT_EQ(err.code, e4index);
    EXPECT_NE(err.text.find(c.said), std::string::npos) << err.text;
    // An open reads the tags node by node from the file, and refuses the
    // same damage with the same words.
    std::ofstream(dir.Utf8("bad.cdx"), std::ios::binary) << bytes;
    c4::Error from_file;
    EXPECT_EQ(c4::ReadCdxTagsFromFile(dir.Utf8("bad.cdx"), &tags, &from_file), tags_read);
    if (!tags_read) {
      EXPECT_EQ(from_file.text, dir.Utf8("bad.cdx") + err.text.substr(7));
    }
  }
  std::ofstream(dir.Utf8("good.cdx"), std::ios::binary) << good;
  std::vector<c4::CdxTagInfo> tags;
  ASSERT_TRUE(c4::ReadCdxTagsFromFile(dir.Utf8("good.cdx"), &tags, &err)) << err.text;
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].def.expression, "KEY");
  EXPECT_EQ(tags[0].root, 2048u);
}

class C4FoxProIndexTest : public ::testing::Test {
 protected:
  std::string Copy(const std::string& name) {
    boost::filesystem::copy_file(boost::filesystem::path(C4_FIXTURES_DIR) / name, dir_.path() / name);
    return dir_.Utf8(name);
  }
  testing_support::TempDir dir_;
  c4_test::ScopedCode code_;
};

TEST_F(C4FoxProIndexTest, TagsRebuiltFromRowsMatchTheKeysFoxProWrote) {
  std::string dbf = Copy("setup.dbf");
  std::string cdx = Copy("setup.CDX");
  std::string bytes = testing_support::ReadFile(cdx);
  std::vector<c4::CdxTagInfo> tags;
  c4::Error err;
  ASSERT_TRUE(c4::ReadCdxTags(bytes, cdx, &tags, &err)) << err.text;
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].def.name, "KEY_NAME");
  EXPECT_EQ(tags[0].def.expression, "key_name");
  Keys foxpro;
  ASSERT_TRUE(c4::ReadCdxKeys(bytes, cdx, tags[0], &foxpro, &err)) << err.text;
  ASSERT_EQ(foxpro.size(), 3u);

  DATA4* data = d4open(code_.get(), dbf.c_str());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  auto* tag = static_cast<c4::TagIndex*>(d4tag(data, "key_name"));
  ASSERT_NE(tag, nullptr) << error4text(code_.get());
  Keys rebuilt;
  for (size_t i = 0; i < tag->size(); ++i) {
    rebuilt.emplace_back(std::string(tag->KeyAt(i), tag->key_length()), tag->RecnoAt(i));
  }
  EXPECT_EQ(rebuilt, foxpro);
  d4tagSelect(data, d4tag(data, "KEY_NAME"));
  EXPECT_EQ(d4seek(data, "CONTACT_"), 0);
  EXPECT_EQ(d4recNoLow(data), 3);
  EXPECT_EQ(d4close(data), 0);
  EXPECT_EQ(testing_support::ReadFile(cdx), bytes);  // reading writes nothing
}

TEST_F(C4FoxProIndexTest, ATagTheLayerCannotBuildFailsTheIndexOpen) {
  std::string dbf = Copy("types.dbf");
  std::string cdx = Copy("types.CDX");
  std::string bytes = testing_support::ReadFile(cdx);
  DATA4* data = d4open(code_.get(), dbf.c_str());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  EXPECT_EQ(d4index(data, nullptr), nullptr);
  EXPECT_EQ(code_->errorCode, e4expr);
  EXPECT_NE(std::string(error4text(code_.get())).find("TYPE_ID"), std::string::npos)
      << error4text(code_.get());
  EXPECT_EQ(d4recCountDo2(data), 2);
  EXPECT_EQ(d4close(data), 0);
  EXPECT_EQ(testing_support::ReadFile(cdx), bytes);
}

}  // namespace
