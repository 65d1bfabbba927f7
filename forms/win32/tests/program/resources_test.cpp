// Checks, from inside a program file that carries the program's resources, that Windows (here:
// Wine) finds them as the program will use them: the icon group and its images, the version
// resource, and the settings of the application manifest.

#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "forms/win32/platform.h"
#include "resource.h"

namespace {

using forms::win32::Icon;
using Bitmap = forms::win32::GdiObject<HBITMAP>;

struct LibraryDeleter {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

// The icon group as the resource holds it: a header of three 16-bit words, then one 14-byte
// entry for each image.
#pragma pack(push, 2)
struct GroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitsPerPixel;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(ProgramFile, IconGroupHoldsTheThreeImages) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(FINE_COLOR_ICON), RT_GROUP_ICON);
  ASSERT_NE(found, nullptr);
  const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(group, nullptr);
  ASSERT_GE(SizeofResource(nullptr, found), 6u);
  const auto* words = reinterpret_cast<const WORD*>(group);
  EXPECT_EQ(words[1], 1);  // An icon, not a cursor.
  ASSERT_EQ(words[2], 3);
  ASSERT_EQ(SizeofResource(nullptr, found), 6 + 3 * sizeof(GroupEntry));
  const auto* entries = reinterpret_cast<const GroupEntry*>(group + 6);
  const int expected[3][3] = {{32, 32, 1}, {32, 32, 4}, {16, 16, 4}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].width, expected[i][0]);
    EXPECT_EQ(entries[i].height, expected[i][1]);
    EXPECT_EQ(entries[i].bitsPerPixel, expected[i][2]);
    // Each image is an icon resource of its own.
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(entries[i].id), RT_ICON), nullptr);
  }
}

TEST(ProgramFile, IconLoadsAtTheLargeAndTheSmallSize) {
  for (const int size : {32, 16}) {
    SCOPED_TRACE(size);
    const Icon icon(
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(FINE_COLOR_ICON),
                                      IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon.get(), &info));
    const Bitmap colour(info.hbmColor), mask(info.hbmMask);
    ASSERT_NE(colour, nullptr) << "a colour icon";
    BITMAP bitmap{};
    ASSERT_NE(GetObjectW(colour.get(), sizeof bitmap, &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, size);
    EXPECT_EQ(bitmap.bmHeight, size);
  }
}

std::wstring versionString(const std::vector<BYTE>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0)
    return L"(none)";
  return static_cast<const wchar_t*>(value);
}

TEST(ProgramFile, VersionResourceStatesOnePointZeroZero) {
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);           // .0.0
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  EXPECT_EQ(versionString(block, L"FileVersion"), L"1.00");
  EXPECT_EQ(versionString(block, L"ProductVersion"), L"1.00");
  EXPECT_EQ(versionString(block, L"ProductName"), L"fine-color");
  EXPECT_EQ(versionString(block, L"OriginalFilename"), L"fine-color.exe");
  EXPECT_EQ(versionString(block, L"CompanyName"), L"The fine-color developers");
}

// Per monitor is the awareness of both settings that the manifest can make: the second
// version, which Windows 10 has from version 1703, and the first. (Wine gives the first for
// both.) Without the manifest the program would be unaware of the scale.
TEST(ProgramFile, ManifestMakesTheProgramAwareOfEachMonitorsScale) {
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
            DPI_AWARENESS_PER_MONITOR_AWARE);
}

// The common controls of version 6 are a side-by-side assembly of their own: the manifest's
// dependency makes the loader take comctl32.dll from it rather than the old one of the system
// folder.
TEST(ProgramFile, ManifestSelectsVersionSixOfTheCommonControls) {
  const Library library(LoadLibraryW(L"comctl32.dll"));
  ASSERT_NE(library, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(library.get(), path, MAX_PATH), 0u);
  std::wstring lower(path);
  for (wchar_t& c : lower)
    c = static_cast<wchar_t>(towlower(c));
  EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
            std::wstring::npos)
      << "loaded from " << std::string(lower.begin(), lower.end());
}

}  // namespace
