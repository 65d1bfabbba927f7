// fine-color.exe as a screen reader reads it through the system's Active Accessibility: from a
// process of its own, with AccessibleObjectFromWindow for the objects of the window and its
// controls, and an out-of-context event hook for what the program announces.
//
// FINE_COLOR_PROGRAM names the program file, as a path of the build machine or of Windows.

#include <windows.h>
// The lean Windows headers leave COM and the accessibility interfaces out; they come here.
#include <ole2.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr wchar_t kResult[] = L"Minx=67 Maxx=124 Miny=121 Maxy=178";

std::wstring wide(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  if (size > 1)
    MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), size);
  return result;
}

std::string narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
  return result;
}

// The program file as Windows names it: a path of the build machine is on Wine's drive Z.
std::wstring programPath() {
  const char* path = std::getenv("FINE_COLOR_PROGRAM");
  if (path == nullptr)
    return {};
  std::wstring result = wide(path);
  if (!result.empty() && result[0] == L'/') {
    for (wchar_t& c : result) {
      if (c == L'/')
        c = L'\\';
    }
    result = L"Z:" + result;
  }
  return result;
}

// Handles messages, which brings the out-of-context events, until `done` or the time is up.
template <class Done>
bool pumpUntil(Done done, std::chrono::milliseconds patience = std::chrono::seconds(20)) {
  const auto deadline = Clock::now() + patience;
  while (!done()) {
    if (Clock::now() > deadline)
      return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

// A BSTR's text, and the BSTR freed.
std::wstring taken(BSTR text) {
  std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return result;
}

VARIANT self() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

// What a client reads of an object.
struct Read {
  LONG role = -1;
  std::wstring name, description;
};

Read readObject(IAccessible* object, VARIANT child) {
  Read read;
  VARIANT role;
  VariantInit(&role);
  if (SUCCEEDED(object->get_accRole(child, &role)) && role.vt == VT_I4)
    read.role = role.lVal;
  VariantClear(&role);
  BSTR name = nullptr;
  if (SUCCEEDED(object->get_accName(child, &name)))
    read.name = taken(name);
  BSTR description = nullptr;
  if (SUCCEEDED(object->get_accDescription(child, &description)))
    read.description = taken(description);
  return read;
}

// The announcements heard: the name of the object of each name change of the window, read at
// the event, as a screen reader reads it.
std::vector<std::wstring> heard;
HWND listenedTo = nullptr;

void CALLBACK onEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (window != listenedTo)
    return;
  IAccessible* accessible = nullptr;
  VARIANT which;
  VariantInit(&which);
  if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                       static_cast<DWORD>(child), &accessible, &which)) ||
      accessible == nullptr) {
    heard.push_back(L"(no object)");
    return;
  }
  BSTR name = nullptr;
  heard.push_back(SUCCEEDED(accessible->get_accName(which, &name)) ? taken(name) : L"(no name)");
  VariantClear(&which);
  accessible->Release();
}

class MsaaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    std::wstring command = L"\"" + programPath() + L"\"";
    ASSERT_NE(command, L"\"\"") << "FINE_COLOR_PROGRAM is not set";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process_))
        << "cannot start " << narrow(command);
    ASSERT_TRUE(pumpUntil([&] {
      form_ = nullptr;
      while ((form_ = FindWindowExW(nullptr, form_, L"FineColorForm", nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(form_, &owner);
        if (owner == process_.dwProcessId && IsWindowVisible(form_))
          return true;
      }
      return false;
    })) << "the program shows no window";
    // The controls' ids follow the tab order from 100.
    picture1_ = GetDlgItem(form_, 100);
    button_ = GetDlgItem(form_, 101);
    picture2_ = GetDlgItem(form_, 102);
    ASSERT_TRUE(picture1_ != nullptr && button_ != nullptr && picture2_ != nullptr);
  }

  void TearDown() override {
    if (process_.hProcess == nullptr)
      return;
    if (form_ != nullptr)
      PostMessageW(form_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the program does not end when its window is closed";
      TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    CoUninitialize();
  }

  Read read(HWND window, LONG object) {
    IAccessible* accessible = nullptr;
    const HRESULT got =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(object), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible));
    if (FAILED(got) || accessible == nullptr) {
      ADD_FAILURE() << "no accessible object (HRESULT " << std::hex << got << ")";
      return {};
    }
    const Read result = readObject(accessible, self());
    accessible->Release();
    return result;
  }

  PROCESS_INFORMATION process_{};
  HWND form_ = nullptr, picture1_ = nullptr, button_ = nullptr, picture2_ = nullptr;
};

TEST_F(MsaaTest, ReadsTheRoleNameAndDescriptionOfEveryObject) {
  struct Case {
    const char* what;
    HWND window;
    LONG object;
    LONG role;
    std::wstring name, description;
  };
  const Case cases[] = {
      {"the window's frame", form_, OBJID_WINDOW, ROLE_SYSTEM_WINDOW, L"Form1", L""},
      {"the window's client area", form_, OBJID_CLIENT, ROLE_SYSTEM_CLIENT, L"Form1",
       L"Finds the red region of a picture; the title shows the bounds that were found"},
      {"Picture1", picture1_, OBJID_CLIENT, ROLE_SYSTEM_GRAPHIC, L"Picture",
       L"The picture that is searched: a blue, a green and a red disc on a light-blue "
       L"background"},
      {"the button", button_, OBJID_CLIENT, ROLE_SYSTEM_PUSHBUTTON, L"Fine color",
       L"Finds the red region of the picture and shows its bounds in the window title"},
      {"Picture2", picture2_, OBJID_CLIENT, ROLE_SYSTEM_GRAPHIC, L"Result",
       L"The red samples of the picture as black dots, all other samples as white dots, and "
       L"the box around the red samples in red"},
  };
  for (const Case& c : cases) {
    const Read got = read(c.window, c.object);
    EXPECT_EQ(got.role, c.role) << c.what;
    EXPECT_EQ(narrow(got.name), narrow(c.name)) << c.what;
    EXPECT_EQ(narrow(got.description), narrow(c.description)) << c.what;
  }
}

TEST_F(MsaaTest, HearsTheResultOnceForEachClick) {
  heard.clear();
  listenedTo = form_;
  const HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, &onEvent,
                      process_.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  for (std::size_t click = 1; click <= 3; ++click) {
    // A click of the button, as the button tells its window of it.
    PostMessageW(form_, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), reinterpret_cast<LPARAM>(button_));
    EXPECT_TRUE(pumpUntil([&] { return heard.size() >= click; })) << "click " << click;
    // Anything more that the click brings comes within this time.
    pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(heard.size(), click) << "after click " << click;
  }
  UnhookWinEvent(hook);
  ASSERT_EQ(heard.size(), 3u);
  for (const std::wstring& name : heard)
    EXPECT_EQ(narrow(name), narrow(kResult));
}

}  // namespace
