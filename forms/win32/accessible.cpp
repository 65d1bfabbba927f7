#include "forms/win32/accessible.h"

#include <new>

// The lean Windows headers leave COM and the accessibility interfaces out; they come here.
#include <ole2.h>
#include <oleacc.h>

namespace forms::win32 {

namespace {

// The functions of the accessibility library and of COM that the objects use, found once, in
// the system's folder; none when any cannot be had.
struct Library {
  using CreateStd = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
  using FromObject = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
  using Initialize = HRESULT(WINAPI*)(LPVOID);
  using AllocString = BSTR(WINAPI*)(const OLECHAR*);
  CreateStd createStdAccessibleObject = nullptr;
  FromObject lresultFromObject = nullptr;
  AllocString sysAllocString = nullptr;
  bool ready = false;
};

template <class Function>
Function find(const wchar_t* module, const char* name) {
  const HMODULE loaded = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const FARPROC found = loaded != nullptr ? GetProcAddress(loaded, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// Loaded on the first call and kept for the life of the process: clients may hold the objects
// that it made until then. COM is started on the window's thread, the only one, as the
// accessibility library needs it to hand an object to another process.
Library loadedLibrary;
bool triedToLoad = false;

const Library& library() {
  if (triedToLoad)
    return loadedLibrary;
  triedToLoad = true;
  Library& l = loadedLibrary;
  l.createStdAccessibleObject =
      find<Library::CreateStd>(L"oleacc.dll", "CreateStdAccessibleObject");
  l.lresultFromObject = find<Library::FromObject>(L"oleacc.dll", "LresultFromObject");
  l.sysAllocString = find<Library::AllocString>(L"oleaut32.dll", "SysAllocString");
  const auto initialize = find<Library::Initialize>(L"ole32.dll", "OleInitialize");
  l.ready = l.createStdAccessibleObject != nullptr && l.lresultFromObject != nullptr &&
            l.sysAllocString != nullptr && initialize != nullptr && SUCCEEDED(initialize(nullptr));
  return l;
}

bool isSelf(const VARIANT& child) {
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The default proxy of a window's client object, with the role and the description of the
// facts. Everything else is the proxy's answer.
class Annotated final : public IAccessible {
 public:
  Annotated(HWND window, IAccessible* proxy, const AccessibleFacts& facts)
      : window_(window), proxy_(proxy), facts_(facts) {}
  Annotated(const Annotated&) = delete;
  Annotated& operator=(const Annotated&) = delete;

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr)
      return E_POINTER;
    if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
      delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return proxy_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return proxy_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return proxy_->GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* wrong) override {
    return proxy_->Invoke(member, id, locale, flags, parameters, result, exception, wrong);
  }

  // IAccessible: the role and the description of the object itself are the facts'.
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!isSelf(child) || facts_.role == AccessibleRole::Proxy)
      return proxy_->get_accRole(child, role);
    if (role == nullptr)
      return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = facts_.role == AccessibleRole::Window  ? ROLE_SYSTEM_WINDOW
                 : facts_.role == AccessibleRole::Image ? ROLE_SYSTEM_GRAPHIC
                                                        : ROLE_SYSTEM_PUSHBUTTON;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (!isSelf(child) || facts_.description.empty())
      return proxy_->get_accDescription(child, description);
    if (description == nullptr)
      return E_INVALIDARG;
    *description = library().sysAllocString(facts_.description.c_str());
    return *description != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return proxy_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return proxy_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return proxy_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!isSelf(child) || facts_.role != AccessibleRole::Window)
      return proxy_->get_accName(child, name);
    if (name == nullptr)
      return E_INVALIDARG;
    // The title as it is now: the result, once there is one.
    wchar_t title[256] = L"";
    GetWindowTextW(window_, title, 256);
    *name = library().sysAllocString(title);
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return proxy_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return proxy_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return proxy_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return proxy_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return proxy_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return proxy_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return proxy_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return proxy_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override {
    return proxy_->accSelect(how, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return proxy_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return proxy_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return proxy_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return proxy_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return proxy_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return proxy_->put_accValue(child, value);
  }

 private:
  ~Annotated() { proxy_->Release(); }

  HWND window_;
  IAccessible* proxy_;  // Owned: one reference.
  AccessibleFacts facts_;
  LONG references_ = 1;
};

}  // namespace

LRESULT answerGetObject(HWND window, WPARAM wParam, LPARAM lParam, LONG object,
                        const AccessibleFacts& facts) noexcept {
  // The object's id comes as a 32-bit value in the parameter.
  if (static_cast<LONG>(lParam) != object)
    return 0;
  try {
    const Library& l = library();
    if (!l.ready)
      return 0;
    void* proxy = nullptr;
    if (FAILED(l.createStdAccessibleObject(window, object, __uuidof(IAccessible), &proxy)) ||
        proxy == nullptr)
      return 0;
    auto* annotated = new (std::nothrow) Annotated(window, static_cast<IAccessible*>(proxy), facts);
    if (annotated == nullptr) {
      static_cast<IAccessible*>(proxy)->Release();
      return 0;
    }
    // The answer holds a reference of its own.
    const LRESULT answer = l.lresultFromObject(__uuidof(IAccessible), wParam, annotated);
    annotated->Release();
    return answer > 0 ? answer : 0;
  } catch (...) {
    // The facts could not be copied: the system answers.
    return 0;
  }
}

void announceNameChange(HWND window) noexcept {
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_WINDOW, CHILDID_SELF);
}

}  // namespace forms::win32
