#include "Platform/System/DesktopSession.h"

#include "Platform/System/Log.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <cstdio>
#include <unistd.h>

namespace DesktopSession {
namespace {

const char* const InputContextInterface = "org.qt-project.Qt.QPlatformInputContextFactoryInterface";
constexpr qsizetype MaxToken = 255;

bool isNativeWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The plugin keys that serve an input method's name; none for names we do
// not know to have a toolkit plugin.
QStringList keysFor(QByteArray name) {
    name = name.trimmed().toLower();
    if (name == "fcitx" || name == "fcitx5")
        return {QStringLiteral("fcitx"), QStringLiteral("fcitx5")};
    if (name == "ibus") return {QStringLiteral("ibus")};
    return {};
}

// The names the session gives: "@im=<name>" in XMODIFIERS, then the
// colon-separated list in GTK_IM_MODULE.
QList<QByteArray> namedInputMethods(const Environment& env) {
    QList<QByteArray> names;
    for (const QByteArray& modifier : env("XMODIFIERS").split('@'))
        if (modifier.startsWith("im=")) names << modifier.mid(3);
    names << env("GTK_IM_MODULE").split(':');
    return names;
}

} // namespace

QByteArray SystemEnvironment(const char* name) {
    return qgetenv(name);
}

QByteArray PlatformChoice(const Environment& env) {
    if (!env("QT_QPA_PLATFORM").isEmpty()) return {};
    // Plain xcb would end the program where the session has no XWayland.
    if (!env("WAYLAND_DISPLAY").isEmpty() || env("XDG_SESSION_TYPE") == "wayland")
        return "xcb;wayland";
    return {};
}

QByteArray InputMethodChoice(const Environment& env,
                             const std::function<QStringList()>& pluginKeys) {
    if (!env("QT_IM_MODULE").isEmpty()) return {};
    QStringList available;
    bool read = false;
    for (const QByteArray& name : namedInputMethods(env)) {
        const QStringList keys = keysFor(name);
        if (keys.isEmpty()) continue;
        if (!read) available = pluginKeys();
        read = true;
        for (const QString& key : keys)
            if (available.contains(key, Qt::CaseInsensitive)) return key.toLatin1();
        qCInfo(lcDesktop) << "the session names input method" << name
                          << "but no toolkit plugin serves it";
    }
    return {};
}

QStringList InputContextKeys() {
    // Where the toolkit itself looks; no application object exists yet.
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    QStringList keys;
    for (const QString& folder : folders) {
        const QDir dir(folder + QStringLiteral("/platforminputcontexts"));
        for (const QString& file : dir.entryList(QDir::Files)) {
            // Reads the plugin's description without loading it.
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            if (!meta.value(QLatin1String("IID"))
                     .toString()
                     .startsWith(QLatin1String(InputContextInterface)))
                continue;
            for (const QJsonValue key : meta.value(QLatin1String("MetaData"))
                                            .toObject()
                                            .value(QLatin1String("Keys"))
                                            .toArray())
                keys << key.toString();
        }
    }
    return keys;
}

QtArguments::QtArguments(char* program) {
    strings_.emplace_back(program);
    const QByteArray platform = PlatformChoice(SystemEnvironment);
    if (!platform.isEmpty()) {
        strings_.emplace_back("-platform");
        strings_.push_back(platform);
        qCInfo(lcDesktop) << "Wayland session: platform" << platform << "(XWayland first)";
    } else {
        qCInfo(lcDesktop) << "platform left to the toolkit; QT_QPA_PLATFORM is"
                          << SystemEnvironment("QT_QPA_PLATFORM") << "WAYLAND_DISPLAY is"
                          << SystemEnvironment("WAYLAND_DISPLAY");
    }
    // Read by the platform when it starts; programs started from here are
    // served by the same input method.
    const QByteArray inputMethod = InputMethodChoice(SystemEnvironment, InputContextKeys);
    if (!inputMethod.isEmpty()) {
        qputenv("QT_IM_MODULE", inputMethod);
        qCInfo(lcDesktop) << "input method" << inputMethod << "as the session names it";
    } else {
        qCInfo(lcDesktop) << "input method left to the toolkit; QT_IM_MODULE is"
                          << SystemEnvironment("QT_IM_MODULE");
    }
    for (QByteArray& s : strings_)
        pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
    argc_ = int(strings_.size());
}

bool KnowsWindowPosition() {
    return !isNativeWayland();
}

void EndBeforeToolkit(int code) {
    if (!isNativeWayland()) return;
    std::fflush(nullptr);
    ::_exit(code);
}

bool IsActivationToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > MaxToken) return false;
    for (char c : token)
        if (c <= ' ' || c > '~') return false;
    return true;
}

void BringForward(const QByteArray& token, const std::function<void()>& bringBack) {
    // The Wayland platform hands this variable to the compositor when it
    // activates a window, and clears it.
    const bool pass = isNativeWayland() && IsActivationToken(token);
    if (pass) qputenv("XDG_ACTIVATION_TOKEN", token);
    if (bringBack) bringBack();
    if (pass) qunsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace DesktopSession
