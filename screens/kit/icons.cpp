// Icon shapes on a 24 × 24 grid, stroked with round ends.
#include "icons.h"

namespace {

struct Shape {
    const char* name;
    const char* body;  // SVG elements without stroke attributes
};

constexpr Shape kShapes[] = {
    {"lock",
     R"(<rect x="5" y="11" width="14" height="9" rx="2"/><path d="M8 11V8a4 4 0 0 1 8 0v3"/>)"},
    {"store",
     R"(<path d="M3 10l2-6h14l2 6z"/><path d="M5 10v10h14V10"/><path d="M10 20v-5h4v5"/>)"},
    {"inbox", R"(<path d="M4 13l3-8h10l3 8v6H4z"/><path d="M4 13h5l1 2h4l1-2h5"/>)"},
    {"calendar",
     R"(<rect x="4" y="5" width="16" height="15" rx="2"/><path d="M4 10h16M8 3v4M16 3v4"/>)"},
    {"chevron-left", R"(<path d="M15 5l-7 7 7 7"/>)"},
    {"chevron-right", R"(<path d="M9 5l7 7-7 7"/>)"},
    {"back", R"(<path d="M19 12H5M11 6l-6 6 6 6"/>)"},
    {"close", R"(<path d="M6 6l12 12M18 6L6 18"/>)"},
    {"menu", R"(<path d="M4 7h16M4 12h16M4 17h16"/>)"},
    {"logout", R"(<path d="M10 5H6a2 2 0 0 0-2 2v10a2 2 0 0 0 2 2h4M14 8l4 4-4 4M18 12H9"/>)"},
    {"user", R"(<circle cx="12" cy="8" r="4"/><path d="M4 20a8 7 0 0 1 16 0"/>)"},
    {"check", R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)"},
};

}  // namespace

QString Icons::source(const QString& name, const QColor& color) const {
    for (const Shape& shape : kShapes) {
        if (name != QLatin1String(shape.name)) continue;
        const QString svg =
            QStringLiteral(
                "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
                "stroke='%1' stroke-width='1.8' stroke-linecap='round' "
                "stroke-linejoin='round'>%2</svg>")
                .arg(color.name(), QString::fromUtf8(shape.body));
        return QStringLiteral("data:image/svg+xml;base64,") +
               QString::fromLatin1(svg.toUtf8().toBase64());
    }
    return {};
}
