// Checks the compiled resources as the program loads them: this test links
// the same resource object as vornalt.exe and reads it from its own module.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/resource_ids.h"

namespace {

// Resources are looked up in US English only, so one compiled under another language is not found.
constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Looks in the test's own module (null handle), which links the program's resource object, and
// views the bytes in place; an empty view means not found.
std::string_view Resource(LPCSTR type, int id) {
  HRSRC found = FindResourceExA(nullptr, type, MAKEINTRESOURCEA(id), kUsEnglish);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

// Reads a dialog template field by field.
class TemplateReader {
 public:
  // Offsets are not checked against the data's size, so the caller reads only the fields the data
  // holds.
  explicit TemplateReader(std::string_view data) : data_(data) {}

  // memcpy lets a field be read at any offset, aligned or not.
  template <typename T>
  T Read() {
    T value{};
    std::memcpy(&value, data_.data() + offset_, sizeof value);
    offset_ += sizeof value;
    return value;
  }

  // A name or an ordinal; ordinals of the predefined classes become their names.
  std::string ReadNameOrOrdinal() {
    const WORD first = Read<WORD>();
    // 0xFFFF marks an ordinal, whose number is the next word: FFFF 0080 gives "BUTTON", FFFF 0085
    // gives "#133".
    if (first == 0xFFFF) {
      switch (const WORD ordinal = Read<WORD>()) {
        case 0x80:
          return "BUTTON";
        case 0x81:
          return "EDIT";
        case 0x82:
          return "STATIC";
        default: {
          // Eight chars fit the longest result, "#65535" and its null.
          char name[8];
          std::snprintf(name, sizeof name, "#%u", ordinal);
          return name;
        }
      }
    }
    // Not an ordinal: step back so the first word is read as the string's first character; a lone
    // zero word gives "".
    offset_ -= sizeof first;
    return ReadString();
  }

  std::string ReadString() {
    std::string text;
    // Each UTF-16 unit keeps only its low byte, which holds for the ASCII text checked here; the
    // terminating zero is consumed.
    for (WORD c = Read<WORD>(); c != 0; c = Read<WORD>()) text += static_cast<char>(c);
    return text;
  }

  // Rounds up to a multiple of four: offset 42 becomes 44, and 44 stays 44.
  void AlignToDword() { offset_ = (offset_ + 3) & ~size_t{3}; }

 private:
  std::string_view data_;
  size_t offset_ = 0;
};

struct Control {
  DWORD id;
  std::string windowClass;
  std::string text;
  DWORD style;
  short x, y, cx, cy;
};

// EXPECT_EQ on vectors of Control needs this, and gtest finds PrintTo so that a failure shows
// every field.
bool operator==(const Control& a, const Control& b) {
  return a.id == b.id && a.windowClass == b.windowClass && a.text == b.text && a.style == b.style &&
         a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}

void PrintTo(const Control& c, std::ostream* out) {
  *out << "{" << static_cast<int>(c.id) << ", " << c.windowClass << ", \"" << c.text << "\", 0x"
       << std::hex << c.style << std::dec << ", " << c.x << ", " << c.y << ", " << c.cx << ", "
       << c.cy << "}";
}

// The id -1 as held in a DWORD, used for labels the code never addresses.
constexpr DWORD kNoId = 0xFFFFFFFF;

// Expected controls in template order, which is the tab order, not the layout: the case checkbox
// at y 141 comes before the path label at y 121. Each row is id, class, text, style, x, y, cx, cy.
const std::vector<Control> kControls = {
    {kNoId, "STATIC", "&Find What:", 0x50020000, 7, 9, 56, 8},
    {IDC_FIND, "EDIT", "", 0x50A11084, 70, 8, 220, 50},
    {kNoId, "STATIC", "&Replace With:", 0x50020000, 7, 65, 52, 8},
    {IDC_REPLACE, "EDIT", "", 0x50A11084, 70, 64, 220, 50},
    {IDC_CASESENSITIVE, "BUTTON", "&Case Sensitive", 0x50010003, 180, 141, 91, 10},
    {kNoId, "STATIC", "&Path:", 0x50020000, 7, 121, 55, 8},
    {IDC_PATH, "EDIT", "", 0x50810080, 70, 122, 171, 14},
    {IDC_BROWSE, "BUTTON", "&Browse...", 0x50010000, 244, 122, 45, 14},
    {IDC_SUBDIR, "BUTTON", "&Include Subfolders", 0x50010003, 70, 141, 98, 10},
    {kNoId, "STATIC", "File &Mask:", 0x50020000, 7, 159, 44, 8},
    {IDC_MASK, "EDIT", "", 0x50810080, 70, 158, 220, 14},
    {IDOK, "BUTTON", "&Start", 0x50010000, 181, 180, 50, 14},
    {IDCANCEL, "BUTTON", "C&lose", 0x50010000, 239, 180, 50, 14},
    {IDC_NOTICE, "STATIC", "Freeware, without any warranty.", 0x50020000, 7, 184, 133, 8},
};

// Fields are read strictly in template order; one wrong read shifts every later one.
TEST(MainDialogTemplate, HeaderAndFont) {
  const std::string_view data = Resource(RT_DIALOG, IDD_MAIN);
  ASSERT_FALSE(data.empty());
  TemplateReader reader(data);
  EXPECT_EQ(reader.Read<WORD>(), 1);       // version
  EXPECT_EQ(reader.Read<WORD>(), 0xFFFF);  // extended template
  EXPECT_EQ(reader.Read<DWORD>(), 0u);     // help id
  EXPECT_EQ(reader.Read<DWORD>(), 0u);     // extended style
  EXPECT_EQ(reader.Read<DWORD>(), 0x90CA0048u);
  // The control count, which ControlsInTabOrder compares against the 14 entries of kControls.
  EXPECT_EQ(reader.Read<WORD>(), 14);
  EXPECT_EQ(reader.Read<short>(), 51);
  EXPECT_EQ(reader.Read<short>(), 34);
  EXPECT_EQ(reader.Read<short>(), 297);
  EXPECT_EQ(reader.Read<short>(), 201);
  // An empty name is a single zero word.
  EXPECT_EQ(reader.ReadNameOrOrdinal(), "");  // no menu
  EXPECT_EQ(reader.ReadNameOrOrdinal(), "");  // the system's dialog class
  EXPECT_EQ(reader.ReadString(), "Quillmend");
  EXPECT_EQ(reader.Read<WORD>(), 8);    // points
  EXPECT_EQ(reader.Read<WORD>(), 400);  // weight
  EXPECT_EQ(reader.Read<BYTE>(), 0);    // italic
  EXPECT_EQ(reader.Read<BYTE>(), 0);    // character set
  EXPECT_EQ(reader.ReadString(), "MS SHELL DLG");
}

// Skips the header fields HeaderAndFont checks, keeping only the count, then parses each control
// item.
TEST(MainDialogTemplate, ControlsInTabOrder) {
  const std::string_view data = Resource(RT_DIALOG, IDD_MAIN);
  ASSERT_FALSE(data.empty());
  TemplateReader reader(data);
  reader.Read<WORD>();
  reader.Read<WORD>();
  reader.Read<DWORD>();
  reader.Read<DWORD>();
  reader.Read<DWORD>();
  const WORD count = reader.Read<WORD>();
  for (int i = 0; i < 4; ++i) reader.Read<short>();
  reader.ReadNameOrOrdinal();
  reader.ReadNameOrOrdinal();
  reader.ReadString();
  // Point size, weight, then italic and character set read together as one WORD.
  reader.Read<WORD>();
  reader.Read<WORD>();
  reader.Read<WORD>();
  reader.ReadString();
  std::vector<Control> controls;
  for (WORD i = 0; i < count; ++i) {
    // Each control starts on a four-byte boundary after the previous one's variable-length
    // strings.
    reader.AlignToDword();
    EXPECT_EQ(reader.Read<DWORD>(), 0u) << "help id of control " << i;
    EXPECT_EQ(reader.Read<DWORD>(), 0u) << "extended style of control " << i;
    Control control{};
    control.style = reader.Read<DWORD>();
    control.x = reader.Read<short>();
    control.y = reader.Read<short>();
    control.cx = reader.Read<short>();
    control.cy = reader.Read<short>();
    // In an extended template the id is a DWORD that follows the size.
    control.id = reader.Read<DWORD>();
    control.windowClass = reader.ReadNameOrOrdinal();
    control.text = reader.ReadNameOrOrdinal();
    // The size of creation data; zero means none follows, so the next control starts at the next
    // alignment.
    EXPECT_EQ(reader.Read<WORD>(), 0) << "creation data of control " << i;
    controls.push_back(control);
  }
  EXPECT_EQ(controls, kControls);
}

// The group directory holds reserved 0, type 1 and a count, then one entry per image: width,
// height, colour count, reserved, planes, bit count, byte size and id. Each entry becomes
// "WxHxbits/colours", the colour count being 0 for the 8-bit images.
TEST(MainIcon, FourImagesWithTheirBitCounts) {
  const std::string_view data = Resource(RT_GROUP_ICON, IDI_MAIN);
  ASSERT_GE(data.size(), 6u);
  TemplateReader reader(data);
  EXPECT_EQ(reader.Read<WORD>(), 0);
  EXPECT_EQ(reader.Read<WORD>(), 1);
  // ASSERT rather than EXPECT, so the loop never reads past four entries.
  ASSERT_EQ(reader.Read<WORD>(), 4);
  std::vector<std::string> images;
  for (int i = 0; i < 4; ++i) {
    const BYTE width = reader.Read<BYTE>();
    const BYTE height = reader.Read<BYTE>();
    const BYTE colours = reader.Read<BYTE>();
    reader.Read<BYTE>();
    EXPECT_EQ(reader.Read<WORD>(), 1);  // planes
    const WORD bits = reader.Read<WORD>();
    reader.Read<DWORD>();
    reader.Read<WORD>();
    images.push_back(std::to_string(width) + "x" + std::to_string(height) + "x" +
                     std::to_string(bits) + "/" + std::to_string(colours));
  }
  EXPECT_EQ(images,
            (std::vector<std::string>{"16x16x4/16", "32x32x4/16", "16x16x8/0", "32x32x8/0"}));
}

// Passes when the group holds an image the system can use at 16 by 16.
TEST(MainIcon, LoadsAtTheSmallIconSize) {
  HICON icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN),
                                             IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr);
  DestroyIcon(icon);
}

TEST(Disclaimer, LinesEndInCrLfAndAskForYes) {
  char text[1024] = {};
  // At most 1023 characters are copied, leaving room for the null.
  const int length = LoadStringA(GetModuleHandleA(nullptr), IDS_DISCLAIMER, text, sizeof text);
  EXPECT_GE(length, 280);
  EXPECT_LE(length, 360);
  const std::string disclaimer(text);
  EXPECT_NE(disclaimer.find("warranty"), std::string::npos);
  EXPECT_NE(disclaimer.find("Yes"), std::string::npos);
  for (size_t i = 0; i < disclaimer.size(); ++i) {
    if (disclaimer[i] == '\n') {
      EXPECT_TRUE(i > 0 && disclaimer[i - 1] == '\r') << i;
    }
    // For a final CR, i + 1 reaches size(), where std::string yields '\0', so a trailing CR fails.
    if (disclaimer[i] == '\r') {
      EXPECT_EQ(disclaimer[i + 1], '\n') << i;
    }
  }
  // At least one line break is required, so the loop's checks cannot pass vacuously.
  EXPECT_NE(disclaimer.find("\r\n"), std::string::npos);
}

std::string VersionString(const std::vector<char>& info, const char* key) {
  char* value = nullptr;
  UINT length = 0;
  // The block key is the language and code page that FixedPart expects in Translation.
  const std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
  if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
    // A sentinel that makes a failed EXPECT show that the key is absent rather than empty.
    return "<missing>";
  }
  // The text is taken up to its null, and a zero length gives "".
  return std::string(value, length > 0 ? std::strlen(value) : 0);
}

std::vector<char> VersionInfo() {
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  // The size comes from the executable file on disk; zero leaves the vector empty, which the tests
  // treat as no version information.
  std::vector<char> info(GetFileVersionInfoSizeA(module, nullptr));
  if (info.empty() || !GetFileVersionInfoA(module, 0, info.size(), info.data())) info.clear();
  return info;
}

TEST(VersionInformation, FixedPart) {
  const std::vector<char> info = VersionInfo();
  ASSERT_FALSE(info.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010004u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010004u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileSubtype, 0u);
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Exactly one language and code-page pair, two WORDs.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1252);
}

// Values are checked through VerQueryValueA, and order by finding each key's UTF-16 bytes in the
// raw resource after the previous key's.
TEST(VersionInformation, StringTableEntriesInOrder) {
  const std::vector<char> info = VersionInfo();
  ASSERT_FALSE(info.empty());
  const std::vector<std::pair<const char*, const char*>> entries = {
      {"Comments", "Freeware"},
      {"CompanyName", "Quillmend contributors"},
      {"FileDescription", "Quillmend"},
      {"FileVersion", "1.4.0.0"},
      {"InternalName", ""},
      {"LegalCopyright", "Copyright (C) Quillmend contributors"},
      {"LegalTrademarks", ""},
      {"OriginalFilename", "vornalt.exe"},
      {"PrivateBuild", ""},
      {"ProductName", "Quillmend"},
      {"ProductVersion", "1.4.0.0"},
      {"SpecialBuild", ""},
  };
  // The order shows in the raw resource, where each key is stored in UTF-16.
  const std::string_view raw = Resource(RT_VERSION, 1);
  ASSERT_FALSE(raw.empty());
  size_t previous = 0;
  for (const auto& [key, value] : entries) {
    EXPECT_EQ(VersionString(info, key), value) << key;
    // The ASCII key widened by a zero high byte: "Comments" becomes 16 bytes.
    std::string wide;
    for (const char* c = key; *c != '\0'; ++c) {
      wide.push_back(*c);
      wide.push_back('\0');
    }
    const size_t at = raw.find(wide);
    ASSERT_NE(at, std::string_view::npos) << key;
    // previous starts at 0, so even the first key must lie past the resource's start.
    EXPECT_GT(at, previous) << key;
    previous = at;
  }
}

TEST(Manifest, BindsVersion6CommonControls) {
  const std::string manifest(Resource(RT_MANIFEST, 1));
  ASSERT_FALSE(manifest.empty());
  // Each attribute is searched for as plain text; their order and the spacing between them go
  // unchecked.
  for (const char* part :
       {"standalone=\"yes\"", "manifestVersion=\"1.0\"", "<description>XP Style</description>",
        "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
        "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\"", "processorArchitecture=\"X86\"",
        "type=\"win32\""}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

}  // namespace
