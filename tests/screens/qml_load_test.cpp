// Every QML file of the module loads and runs its first frames without a single QML warning.
#include <gtest/gtest.h>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include "qml_warnings.h"
#include "test_support.h"

namespace {

QStringList moduleFiles() {
    QStringList files;
    QDirIterator it(QStringLiteral(":/qt/qml/Zelmar"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// Runs the event loop long enough for the first frames and the entrance animations to start.
void spin() {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

// Values for the file's required properties, as its user would pass them: a fresh object of
// the module for an object type (a HomeState for `home`), the type's empty value otherwise.
QVariantMap requiredValues(const QString& source, QObject* object, QQmlEngine& engine) {
    QVariantMap values;
    static const QRegularExpression required(
        QStringLiteral(R"(^\s*required\s+(?:property\s+\S+\s+)?(\w+)\s*$)"),
        QRegularExpression::MultilineOption);
    for (auto it = required.globalMatch(source); it.hasNext();) {
        const QString name = it.next().captured(1);
        const QMetaObject* meta = object->metaObject();
        const int index = meta->indexOfProperty(name.toUtf8());
        if (index < 0) continue;  // a delegate's, filled by its model
        const QMetaProperty property = meta->property(index);
        const QMetaType type = property.metaType();
        if (type.flags() & QMetaType::PointerToQObject) {
            QQmlComponent maker(&engine);
            const QByteArray typeName = QByteArray(type.name()).chopped(1);
            maker.setData("import Zelmar\n" + typeName + " {}",
                          QUrl(QStringLiteral("qrc:/made.qml")));
            QObject* made = maker.create();
            if (made) made->setParent(object);
            values.insert(name, QVariant::fromValue(made));
        } else {
            values.insert(name, QVariant(type));
        }
    }
    return values;
}

class QmlLoad : public FreshDb, public ::testing::WithParamInterface<QString> {};

TEST_P(QmlLoad, LoadsWithoutWarnings) {
    QmlWarnings warnings;
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.resize(400, 800);
        QFile file(GetParam());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(file.readAll());
        const QString type = QFileInfo(GetParam()).baseName();
        QQmlComponent component(&engine);
        if (source.contains(QLatin1String("pragma Singleton"))) {
            // A singleton is not made by a component of its own file: read it through the module.
            component.setData("import QtQml\nimport Zelmar\nQtObject { property var probe: " +
                                  type.toUtf8() + " }",
                              QUrl(QStringLiteral("qrc:/probe.qml")));
        } else {
            component.loadUrl(QUrl(QStringLiteral("qrc") + GetParam()));
        }
        // Items are made inside a window, as the program makes them.
        std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
        if (object)
            component.setInitialProperties(object.get(),
                                           requiredValues(source, object.get(), engine));
        if (auto* item = qobject_cast<QQuickItem*>(object.get()))
            item->setParentItem(window.contentItem());
        if (object) component.completeCreate();
        for (const QQmlError& error : component.errors())
            QmlWarnings::add(error.toString());
        if (auto* own = qobject_cast<QQuickWindow*>(object.get())) {
            own->show();
        } else {
            window.show();
        }
        spin();
        if (auto* item = qobject_cast<QQuickItem*>(object.get())) item->setParentItem(nullptr);
    }
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Module, QmlLoad, ::testing::ValuesIn(moduleFiles().toVector()),
                         [](const ::testing::TestParamInfo<QString>& param) {
                             QString name = param.param.section(QLatin1Char('/'), -1);
                             name.replace(QLatin1Char('/'), QLatin1Char('_'));
                             name.chop(4);
                             return name.toStdString();
                         });

TEST(QmlModule, HasFiles) {
    EXPECT_GE(moduleFiles().size(), 1);
}

}  // namespace
