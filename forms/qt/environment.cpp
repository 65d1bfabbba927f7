#include "forms/qt/environment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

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

std::string joined(std::span<const std::string> keys) {
  std::string text;
  for (const std::string& key : keys)
    text.append(text.empty() ? "" : ", ").append(key);
  return text.empty() ? "none is available" : "available: " + text;
}

}  // namespace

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
  const std::vector<std::string_view> entries = split(value, ';');
  bool named = false;
  for (const std::string_view entry : entries) {
    // The toolkit takes the first non-empty part before or between the colons as the key.
    const std::vector<std::string_view> parts = split(entry, ':');
    if (parts.empty())
      continue;
    named = true;
    const std::string key = lowerAscii(parts.front());
    if (std::find(available.begin(), available.end(), key) == available.end()) {
      throw StartError(kExitUsage, "QT_QPA_PLATFORM names the platform plugin '" +
                                       printable(parts.front()) + "', which is not available (" +
                                       joined(available) + ")");
    }
  }
  if (!named) {
    throw StartError(kExitUsage, "QT_QPA_PLATFORM is '" + printable(value) +
                                     "', which names no platform plugin (" + joined(available) +
                                     ")");
  }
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
}

}  // namespace forms::qt
