#include "forms/qt/environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "forms/qt/messages.h"
#include "forms/start.h"
#include "forms/text.h"

namespace forms::qt {

namespace {

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The parts of the text between the separators, leaving out the empty ones, as the toolkit
// splits QT_QPA_PLATFORM.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(separator), text.size());
    if (end > 0)
      parts.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return parts;
}

void addPlatformsIn(const QString& folder, std::vector<std::string>& keys) {
  const QDir dir(folder);
  for (const QString& file : dir.entryList(QDir::Files)) {
    const QJsonObject metaData = QPluginLoader(dir.filePath(file)).metaData();
    if (!metaData.value(QStringLiteral("IID"))
             .toString()
             .startsWith(
                 QStringLiteral("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface")))
      continue;
    const QJsonArray pluginKeys = metaData.value(QStringLiteral("MetaData"))
                                      .toObject()
                                      .value(QStringLiteral("Keys"))
                                      .toArray();
    for (const auto& key : pluginKeys)
      keys.push_back(lowerAscii(key.toString().toStdString()));
  }
}

template <class Keys>
std::string joined(const Keys& keys) {
  std::string text;
  for (const auto& key : keys)
    text.append(text.empty() ? "" : ", ").append(key);
  return text;
}

bool supported(const std::string& key) {
  return std::find_if(std::begin(kSupportedPlatforms), std::end(kSupportedPlatforms),
                      [&](const char* s) { return key == s; }) != std::end(kSupportedPlatforms);
}

// "available: offscreen, xcb", of the supported plugins among those available.
std::string availableSupported(std::span<const std::string> available) {
  std::vector<std::string> keys;
  std::copy_if(available.begin(), available.end(), std::back_inserter(keys), supported);
  return keys.empty() ? "none is available" : "available: " + joined(keys);
}

// The keys of the platforms that a value of QT_QPA_PLATFORM names, in lower case, with the
// text of each as given. The toolkit takes the first non-empty part before or between the
// colons of an entry as its key.
std::vector<std::pair<std::string, std::string_view>> platformKeys(std::string_view value) {
  std::vector<std::pair<std::string, std::string_view>> keys;
  for (const std::string_view entry : split(value, ';')) {
    const std::vector<std::string_view> parts = split(entry, ':');
    if (!parts.empty())
      keys.emplace_back(lowerAscii(parts.front()), parts.front());
  }
  return keys;
}

// The value of a whole number of decimal digits only, which fits an int; nothing for any other
// text.
std::optional<int> wholeNumberValue(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.front() == '-' || text.front() == '+' || error != std::errc() ||
      end != text.data() + text.size())
    return std::nullopt;
  return value;
}

bool wholeNumber(std::string_view text) {
  return wholeNumberValue(text).has_value();
}

[[noreturn]] void badDisplayName(const std::string& problem) {
  throw StartError(kExitCannotStart,
                   "DISPLAY is not an X display name of the form "
                   "host:display.screen: " +
                       problem);
}

}  // namespace

void checkScreenDepth(int bitsPerPixel) {
  if (bitsPerPixel < kFewestBitsPerPixel)
    throw StartError(kExitCannotStart, "needs a display of 15 or more bits per pixel");
}

std::vector<std::string> availablePlatforms() {
  std::vector<std::string> keys;
  addPlatformsIn(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"),
                 keys);
  for (const QString& folder :
       qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
    addPlatformsIn(folder + QStringLiteral("/platforms"), keys);
  if (const QString folder = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !folder.isEmpty())
    addPlatformsIn(folder, keys);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

void checkPlatformList(const char* value, std::span<const std::string> available) {
  if (value == nullptr || *value == '\0')
    return;
  const auto keys = platformKeys(value);
  for (const auto& [key, given] : keys) {
    if (!supported(key)) {
      throw StartError(kExitUsage, "QT_QPA_PLATFORM names the platform '" + printable(given) +
                                       "', which this program does not support (supported: " +
                                       joined(kSupportedPlatforms) + ")");
    }
    if (std::find(available.begin(), available.end(), key) == available.end()) {
      throw StartError(kExitUsage, "QT_QPA_PLATFORM names the platform plugin '" +
                                       printable(given) + "', which is not available (" +
                                       availableSupported(available) + ")");
    }
  }
  if (keys.empty()) {
    throw StartError(kExitUsage, "QT_QPA_PLATFORM is '" + printable(value) +
                                     "', which names no platform plugin (" +
                                     availableSupported(available) + ")");
  }
}

void checkShellIntegration(const char* value) {
  if (value == nullptr || *value == '\0')
    return;
  const std::vector<std::string_view> shells = split(value, ';');
  for (const std::string_view shell : shells) {
    if (shell != "xdg-shell") {
      throw StartError(kExitUsage, "QT_WAYLAND_SHELL_INTEGRATION names the shell '" +
                                       printable(shell) +
                                       "', which this program does not support (supported: "
                                       "xdg-shell)");
    }
  }
  if (shells.empty()) {
    throw StartError(kExitUsage,
                     "QT_WAYLAND_SHELL_INTEGRATION names no shell (supported: xdg-shell)");
  }
}

void checkLoggingConfiguration(const char* value) {
  if (value == nullptr || *value == '\0')
    return;
  struct stat status {};
  const char* problem = nullptr;
  if (stat(value, &status) != 0) {
    problem = "there is no such file";
  } else if (!S_ISREG(status.st_mode)) {
    problem = "it names a device, a pipe or a folder";
  } else if (access(value, R_OK) != 0) {
    problem = "the file cannot be read";
  }
  if (problem != nullptr) {
    throw StartError(
        kExitUsage,
        std::string("QT_LOGGING_CONF must name a readable file of logging rules, but ") + problem);
  }
}

void checkGenericPlugins(const char* value) {
  if (value == nullptr || *value == '\0')
    return;
  throw StartError(kExitUsage,
                   "QT_QPA_GENERIC_PLUGINS is not supported: the window needs no generic input "
                   "plugin (unset it)");
}

void checkDisplayName(const char* value) {
  if (value == nullptr || *value == '\0')
    return;
  const std::string_view name(value);
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos)
    badDisplayName("it has no ':' before the display number");
  const std::string_view host = name.substr(0, colon);
  if (std::any_of(host.begin(), host.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; }))
    badDisplayName("its host name holds a space or a control character");
  const std::string_view numbers = name.substr(colon + 1);
  const std::size_t dot = numbers.find('.');
  if (!wholeNumber(numbers.substr(0, dot)))
    badDisplayName("the display number is not a whole number from 0 to 2147483647");
  if (dot != std::string_view::npos && !wholeNumber(numbers.substr(dot + 1)))
    badDisplayName("the screen number is not a whole number from 0 to 2147483647");
}

void checkScaleFactor(const char* value) {
  if (value == nullptr || *value == '\0')
    return;
  // White space around the number and a plus sign are allowed, as the toolkit allows them.
  std::string_view text(value);
  const std::size_t first = text.find_first_not_of(" \t\n\r\v\f");
  text.remove_prefix(std::min(first, text.size()));
  text.remove_suffix(text.size() - (text.find_last_not_of(" \t\n\r\v\f") + 1));
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  double scale = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
  const bool number = error == std::errc() && end == text.data() + text.size() && !text.empty();
  if (!number || !std::isfinite(scale) || scale < kSmallestScale || scale > kLargestScale) {
    throw StartError(kExitUsage, "QT_SCALE_FACTOR must be a number from 1 to 16, but is '" +
                                     printable(value) + "'");
  }
}

void checkEnvironment() {
  if (const char* platforms = std::getenv("QT_QPA_PLATFORM");
      platforms != nullptr && *platforms != '\0')
    checkPlatformList(platforms, availablePlatforms());
  checkScaleFactor(std::getenv("QT_SCALE_FACTOR"));
  checkShellIntegration(std::getenv("QT_WAYLAND_SHELL_INTEGRATION"));
  checkLoggingConfiguration(std::getenv("QT_LOGGING_CONF"));
  checkGenericPlugins(std::getenv("QT_QPA_GENERIC_PLUGINS"));
}

void checkWaylandSocket(const char* value, const std::string& failure) {
  const std::optional<int> fd = wholeNumberValue(value != nullptr ? value : "");
  if (!fd)
    return;
  struct stat status {};
  if (fstat(*fd, &status) == 0 && !S_ISSOCK(status.st_mode))
    throw StartError(kExitCannotStart, failure);
}

void checkDisplay() {
  const char* platforms = std::getenv("QT_QPA_PLATFORM");
  bool x11 = false, waylandFirst = false;
  for (const auto& [key, given] : platformKeys(platforms != nullptr ? platforms : "")) {
    waylandFirst = waylandFirst || (key == "wayland" && !x11);
    x11 = x11 || key == "xcb";
  }
  if (x11)
    checkDisplayName(std::getenv("DISPLAY"));
  // Where X11 is tried first, a start that it opens needs no Wayland socket.
  if (waylandFirst)
    checkWaylandSocket(std::getenv("WAYLAND_SOCKET"), waylandDisplayFailure());
}

void provideRuntimeDirectory() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
    return;
  const uid_t user = geteuid();
  std::string name = std::to_string(user);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && *found->pw_name != '\0')
    name = found->pw_name;
  const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + name.c_str();
  // Made if it is not there; used only if it is a folder, not a link, the user's own, and
  // closed to everyone else.
  mkdir(folder.constData(), S_IRWXU);
  struct stat status {};
  if (lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != user || (status.st_mode & 07777) != S_IRWXU)
    return;
  qputenv("XDG_RUNTIME_DIR", folder);
}

}  // namespace forms::qt
