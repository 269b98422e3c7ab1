// The process-wide shell: it hands requests to the QML navigator and routes the answers back.
#include "kit/shell.h"

#include <utility>

#include <QJSEngine>

#include "home/photo_cache.h"
#include "kit/pdf_pages.h"

namespace {

// Keeps the navigator's page stack as a list of ids and turns each request into a signal for the
// navigator to draw. A caller's callback waits in a map under its page or question id until
// finish() or answer() takes it out and runs it. begin() installs the first page and marks the
// navigator ready; while it is not ready, pushes and questions are answered at once and the other
// page requests do nothing. The table below maps screen names to QML files, with one plain page
// for names it lacks.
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
    {"NewSaleScreen", "NewSaleScreen.qml"},
    {"VariantPicker", "VariantPicker.qml"},
    {"ScanScreen", "ScanScreen.qml"},
    {"SalesListScreen", "SalesListScreen.qml"},
    {"SaleViewScreen", "SaleViewScreen.qml"},
    {"OnlineOrdersScreen", "OnlineOrdersScreen.qml"},
    {"SettingsScreen", "SettingsScreen.qml"},
    {"UsersScreen", "UsersScreen.qml"},
    {"UserEditorScreen", "UserEditorScreen.qml"},
    {"RecycleBinScreen", "RecycleBinScreen.qml"},
    {"SyncScreen", "SyncScreen.qml"},
    {"BackupScreen", "BackupScreen.qml"},
    {"UpdateDialog", "UpdateDialog.qml"},
    {"PreviewScreen", "PreviewScreen.qml"},
    {"PurchasesScreen", "PurchasesScreen.qml"},
    {"NewPurchaseScreen", "NewPurchaseScreen.qml"},
    {"SuppliersScreen", "SuppliersScreen.qml"},
    {"ExpensesScreen", "ExpensesScreen.qml"},
    {"ReportsScreen", "ReportsScreen.qml"},
    {"EwayScreen", "EwayScreen.qml"},
    {"StockScreen", "StockScreen.qml"},
    {"ProductEditScreen", "ProductEditScreen.qml"},
    {"LabelPrintScreen", "LabelPrintScreen.qml"},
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
    // A title the caller set is kept. For a name outside the table, such as "Returns" pushed with
    // no properties, the page gets title = "Returns".
    if (!hasScreen(screen) && !properties.contains(QStringLiteral("title")))
        properties.insert(QStringLiteral("title"), screen);
    return properties;
}

}  // namespace

Shell& Shell::instance() {
    static Shell* shell = new Shell;  // lives until the process ends; QML never owns it
    return *shell;
}

// The engine takes ownership of an image provider, so each engine needs its own instance, and the
// lookup keeps a second call from adding another. The shell is shared instead: without
// CppOwnership an engine could delete the static object.
Shell* Shell::create(QQmlEngine* qml, QJSEngine*) {
    // Every engine that shows screens uses the shell first, so it also gets the photo images.
    if (qml && !qml->imageProvider(QStringLiteral("photo")))
        qml->addImageProvider(QStringLiteral("photo"), new PhotoProvider);
    if (qml && !qml->imageProvider(QStringLiteral("pdfpage")))
        qml->addImageProvider(QStringLiteral("pdfpage"), new PdfPageProvider);
    Shell* shell = &instance();
    QJSEngine::setObjectOwnership(shell, QJSEngine::CppOwnership);
    return shell;
}

QUrl Shell::screenUrl(const QString& screen) {
    for (const ScreenPage& page : kScreens)
        if (screen == QLatin1String(page.name)) return moduleFile(page.file);
    return moduleFile("PlainPage.qml");
}

QVariantMap Shell::pageProperties(const QUrl& url, const QVariantMap& properties) {
    if (url != moduleFile("PlainPage.qml")) return properties;
    // The title key is present even when none was given; its value is then an invalid QVariant.
    return {{QStringLiteral("title"), properties.value(QStringLiteral("title"))}};
}

// The flag drops before the waiting callbacks run, so a callback that pushes or asks again is
// answered at once instead of being stored for a navigator that is gone. Listeners hear of the
// change only after that.
void Shell::setNavigatorReady(bool ready) {
    if (m_navigatorReady == ready) return;
    m_navigatorReady = ready;
    if (!ready) {
        m_pages.clear();
        m_lockPage = 0;
        dropWaiting();
    }
    emit navigatorReadyChanged();
}

void Shell::begin(const QUrl& first, const QVariantMap& properties) {
    const int id = open({});
    m_pages = {id};
    m_lockPage = 0;
    emit resetRequested(id, first, properties);
    setNavigatorReady(true);
}

// Ids start at 1, which leaves 0 free to mean "no page". An empty callback is not stored, so
// finish() later finds nothing to call for that page.
int Shell::open(std::function<void(const QVariant&)> onClosed) {
    const int id = m_nextId++;
    if (onClosed) m_waiting.emplace(id, std::move(onClosed));
    return id;
}

void Shell::push(const QString& screen, const QVariantMap& properties,
                 std::function<void(const QVariant&)> onClosed) {
    if (!m_navigatorReady) {
        // The callback runs before push() returns, so callers must be ready for an immediate
        // answer with an invalid value.
        if (onClosed) onClosed(QVariant());
        return;
    }
    const int id = open(std::move(onClosed));
    // The page is recorded before the signal, so a directly connected slot already finds it in
    // pages().
    m_pages.push_back(id);
    emit pushRequested(id, screenUrl(screen), withTitle(screen, properties), false);
}

void Shell::push(const QString& screen, const QVariantMap& properties) {
    push(screen, properties, {});
}

void Shell::replace(const QString& screen, const QVariantMap& properties,
                    const QVariant& closedWith) {
    if (!m_navigatorReady) return;
    const int id = open({});
    // With an empty stack old is 0, an id that is not issued, so finish() at the end does nothing.
    // Otherwise the new id takes the old one's place and the stack keeps its depth, which also
    // lets the first page be replaced.
    const int old = m_pages.empty() ? 0 : m_pages.back();
    if (m_pages.empty()) {
        m_pages.push_back(id);
    } else {
        m_pages.back() = id;
    }
    if (old == m_lockPage) m_lockPage = 0;
    emit replaceRequested(id, screenUrl(screen), withTitle(screen, properties));
    finish(old, closedWith);
}

void Shell::resetTo(const QString& screen, const QVariantMap& properties) {
    if (!m_navigatorReady) return;
    const int id = open({});
    // The new stack is in place before any opener is called, so a callback that pushes lands on
    // top of the new page. With old pages {1, 2, 3} the openers are called for 3, 2, 1.
    const std::vector<int> old = std::exchange(m_pages, {id});
    m_lockPage = 0;
    emit resetRequested(id, screenUrl(screen), withTitle(screen, properties));
    // The openers hear of their pages top first, as if each had been closed in turn.
    for (auto page = old.rbegin(); page != old.rend(); ++page)
        finish(*page, QVariant());
}

bool Shell::openLock() {
    if (!m_navigatorReady) return false;
    // The lock page is an ordinary stack entry marked by m_lockPage and has no opener. The last
    // signal argument asks for it as an overlay.
    m_lockPage = open({});
    m_pages.push_back(m_lockPage);
    emit pushRequested(m_lockPage, screenUrl(QStringLiteral("LockScreen")), {}, true);
    return true;
}

void Shell::close(const QVariant& value) {
    emit closeRequested(value, false);
    closeTop(value, false);
}

void Shell::closeLock() {
    if (m_lockPage == 0) return;
    emit closeRequested(QVariant(), true);
    closeTop(QVariant(), true);
}

// A single remaining page stays, whoever asks. With pages {1, 4} and m_lockPage 4, close() passes
// lock = false and is turned away because 4 is the lock page, while closeLock() pops it. The pop
// comes before finish(), so the opener's callback sees the stack without the closed page.
void Shell::closeTop(const QVariant& value, bool lock) {
    if (m_pages.size() <= 1) return;
    const int top = m_pages.back();
    if ((top == m_lockPage) != lock) return;
    m_pages.pop_back();
    if (top == m_lockPage) m_lockPage = 0;
    emit popRequested();
    finish(top, value);
}

// The page is already gone from the navigator, so no popRequested follows. It may sit anywhere in
// the stack, and an unknown id changes nothing.
void Shell::pageClosed(int page, const QVariant& value) {
    std::erase(m_pages, page);
    if (page == m_lockPage) m_lockPage = 0;
    finish(page, value);
}

void Shell::finish(int page, const QVariant& value) {
    const auto it = m_waiting.find(page);
    if (it == m_waiting.end()) return;
    // The entry is taken out before the call, so the callback may open or close pages itself, and
    // a second report for the same id finds nothing.
    auto onClosed = std::move(it->second);
    m_waiting.erase(it);
    onClosed(value);
}

void Shell::confirm(const QString& title, const QString& message,
                    std::function<void(bool)> onAnswer) {
    if (!m_navigatorReady) {
        onAnswer(false);
        return;
    }
    // Questions draw from the same counter as pages, so a page and a question do not share an id.
    // onAnswer must be callable, since it is invoked without a check.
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
    // Both maps are emptied first, so callbacks can't disturb the loops. They run in ascending id
    // order, pages before questions.
    auto pages = std::exchange(m_waiting, {});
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
