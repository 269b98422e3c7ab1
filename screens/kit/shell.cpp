// The process-wide shell: it hands requests to the QML navigator and routes the answers back.
#include "kit/shell.h"

#include <utility>

#include <QJSEngine>

#include "home/photo_cache.h"

namespace {

struct ScreenPage {
    const char* name;
    const char* file;
};

// The screens that exist so far; every other name opens the plain page with its title.
constexpr ScreenPage kScreens[] = {
    {"LoginScreen", "LoginScreen.qml"},
    {"LockScreen", "LockScreen.qml"},
    {"RecoveryEmailScreen", "RecoveryEmailScreen.qml"},
    {"ForgotPasswordScreen", "ForgotPasswordScreen.qml"},
    {"HomeScreen", "HomeScreen.qml"},
};

QUrl moduleFile(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zelmar/") + QLatin1String(file));
}

bool hasScreen(const QString& screen) {
    for (const ScreenPage& page : kScreens)
        if (screen == QLatin1String(page.name)) return true;
    return false;
}

// The plain page shows the title it was given, else the name it was opened with.
QVariantMap withTitle(const QString& screen, QVariantMap properties) {
    if (!hasScreen(screen) && !properties.contains(QStringLiteral("title")))
        properties.insert(QStringLiteral("title"), screen);
    return properties;
}

}  // namespace

Shell& Shell::instance() {
    static Shell* shell = new Shell;  // lives until the process ends; QML never owns it
    return *shell;
}

Shell* Shell::create(QQmlEngine* qml, QJSEngine*) {
    // Every engine that shows screens uses the shell first, so it also gets the photo images.
    if (qml && !qml->imageProvider(QStringLiteral("photo")))
        qml->addImageProvider(QStringLiteral("photo"), new PhotoProvider);
    Shell* shell = &instance();
    QJSEngine::setObjectOwnership(shell, QJSEngine::CppOwnership);
    return shell;
}

QUrl Shell::screenUrl(const QString& screen) {
    for (const ScreenPage& page : kScreens)
        if (screen == QLatin1String(page.name)) return moduleFile(page.file);
    return moduleFile("PlainPage.qml");
}

void Shell::setNavigatorReady(bool ready) {
    if (m_navigatorReady == ready) return;
    m_navigatorReady = ready;
    if (!ready) {
        m_lockPage = 0;
        dropWaiting();
    }
    emit navigatorReadyChanged();
}

int Shell::open(std::function<void(const QVariant&)> onClosed) {
    const int id = m_nextId++;
    if (onClosed) m_pages.emplace(id, std::move(onClosed));
    return id;
}

void Shell::push(const QString& screen, const QVariantMap& properties,
                 std::function<void(const QVariant&)> onClosed) {
    if (!m_navigatorReady) {
        if (onClosed) onClosed(QVariant());
        return;
    }
    const int id = open(std::move(onClosed));
    emit pushRequested(id, screenUrl(screen), withTitle(screen, properties), false);
}

void Shell::push(const QString& screen, const QVariantMap& properties) {
    push(screen, properties, {});
}

void Shell::replace(const QString& screen, const QVariantMap& properties) {
    if (!m_navigatorReady) return;
    emit replaceRequested(open({}), screenUrl(screen), withTitle(screen, properties));
}

void Shell::resetTo(const QString& screen, const QVariantMap& properties) {
    if (!m_navigatorReady) return;
    emit resetRequested(open({}), screenUrl(screen), withTitle(screen, properties));
}

bool Shell::openLock() {
    if (!m_navigatorReady) return false;
    m_lockPage = open({});
    emit pushRequested(m_lockPage, screenUrl(QStringLiteral("LockScreen")), {}, true);
    return true;
}

void Shell::close(const QVariant& value) {
    emit closeRequested(value, false);
}

void Shell::closeLock() {
    if (m_lockPage != 0) emit closeRequested(QVariant(), true);
}

void Shell::pageClosed(int page, const QVariant& value) {
    if (page == m_lockPage) m_lockPage = 0;
    const auto it = m_pages.find(page);
    if (it == m_pages.end()) return;
    auto onClosed = std::move(it->second);
    m_pages.erase(it);
    onClosed(value);
}

void Shell::confirm(const QString& title, const QString& message,
                    std::function<void(bool)> onAnswer) {
    if (!m_navigatorReady) {
        onAnswer(false);
        return;
    }
    const int id = m_nextId++;
    m_questions.emplace(id, std::move(onAnswer));
    emit confirmRequested(id, title, message);
}

void Shell::answer(int question, bool yes) {
    const auto it = m_questions.find(question);
    if (it == m_questions.end()) return;
    auto onAnswer = std::move(it->second);
    m_questions.erase(it);
    onAnswer(yes);
}

void Shell::toast(const QString& text) {
    m_toastText = text;
    ++m_toastSerial;  // the same text again still shows again
    emit toastChanged();
}

void Shell::dropWaiting() {
    auto pages = std::exchange(m_pages, {});
    auto questions = std::exchange(m_questions, {});
    for (auto& [id, onClosed] : pages)
        onClosed(QVariant());
    for (auto& [id, onAnswer] : questions)
        onAnswer(false);
}

namespace ui {

void push(const QString& screen, const QVariantMap& properties,
          std::function<void(const QVariant&)> onClosed) {
    Shell::instance().push(screen, properties, std::move(onClosed));
}

void confirm(const QString& title, const QString& message, std::function<void(bool)> onAnswer) {
    Shell::instance().confirm(title, message, std::move(onAnswer));
}

void toast(const QString& text) {
    Shell::instance().toast(text);
}

}  // namespace ui
