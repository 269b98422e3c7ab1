// Icon shapes on a 24 × 24 grid, stroked with round ends.
#include "kit/icons.h"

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
    {"mail", R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 7l9 6 9-6"/>)"},
    {"chat",
     R"(<path d="M4 12a8 7 0 1 1 3.5 5.8L4 19.5l1.2-3.6A7 7 0 0 1 4 12z"/><path d="M9 10.5h6M9 13.5h4"/>)"},
    {"search", R"(<circle cx="11" cy="11" r="6.5"/><path d="M16 16l4.5 4.5"/>)"},
    {"bag", R"(<path d="M5 8h14l-1 12H6z"/><path d="M9 8V6a3 3 0 0 1 6 0v2"/>)"},
    {"cart",
     R"(<path d="M3 4h2l2.4 11h10.2L20 8H6.2"/><circle cx="9" cy="19" r="1.4"/><circle cx="17" cy="19" r="1.4"/>)"},
    {"cloud-ok",
     R"(<path d="M7 18a4.5 4.5 0 0 1-.6-9 6 6 0 0 1 11.4 1.6A3.8 3.8 0 0 1 17.5 18z"/><path d="M9.5 13.5l2 2 3.5-3.5"/>)"},
    {"cloud-off",
     R"(<path d="M7 18a4.5 4.5 0 0 1-.6-9 6 6 0 0 1 11.4 1.6A3.8 3.8 0 0 1 17.5 18z"/><path d="M4 4l16 16"/>)"},
    {"arrow-right", R"(<path d="M5 12h14M13 6l6 6-6 6"/>)"},
    {"refresh", R"(<path d="M20 12a8 8 0 1 1-2.3-5.6"/><path d="M20 4v5h-5"/>)"},
    {"plus", R"(<path d="M12 5v14M5 12h14"/>)"},
    {"minus", R"(<path d="M5 12h14"/>)"},
    {"home", R"(<path d="M4 11l8-7 8 7"/><path d="M6 9.5V20h12V9.5"/>)"},
    {"bill", R"(<path d="M6 3h12v18l-3-2-3 2-3-2-3 2z"/><path d="M9 8h6M9 12h6M9 16h3"/>)"},
    {"list",
     R"(<path d="M9 6h11M9 12h11M9 18h11"/><circle cx="4.5" cy="6" r=".8"/><circle cx="4.5" cy="12" r=".8"/><circle cx="4.5" cy="18" r=".8"/>)"},
    {"truck",
     R"(<path d="M3 6h11v10H3zM14 10h4l3 3v3h-7"/><circle cx="7" cy="18" r="1.6"/><circle cx="17" cy="18" r="1.6"/>)"},
    {"wallet",
     R"(<rect x="3" y="6" width="18" height="13" rx="2"/><path d="M3 10h18M16 14.5h2"/>)"},
    {"box", R"(<path d="M12 3l8 4.5v9L12 21l-8-4.5v-9z"/><path d="M4 7.5l8 4.5 8-4.5M12 12v9"/>)"},
    {"people",
     R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6 0 0 1 13 0"/><path d="M16 4.5a3.5 3.5 0 0 1 0 7M18 14a6 6 0 0 1 3.5 6"/>)"},
    {"chart", R"(<path d="M4 20V4M4 20h16"/><path d="M8 16v-5M12 16V8M16 16v-3"/>)"},
    {"settings",
     R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/>)"},
    {"backup",
     R"(<path d="M7 18a4.5 4.5 0 0 1-.6-9 6 6 0 0 1 11.4 1.6A3.8 3.8 0 0 1 17.5 18z"/><path d="M12 16v-5M9.5 13.5L12 11l2.5 2.5"/>)"},
    {"sync",
     R"(<path d="M20 8a8 8 0 0 0-14.5-2M4 16a8 8 0 0 0 14.5 2"/><path d="M20 3v5h-5M4 21v-5h5"/>)"},
    {"bin", R"(<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13"/><path d="M10 11v6M14 11v6"/>)"},
    {"tag", R"(<path d="M3 12V4h8l9 9-8 8z"/><circle cx="7.5" cy="8.5" r="1.3"/>)"},
    {"hanger",
     R"(<path d="M12 7.5a2 2 0 1 1 2-2c0 1.2-2 1.6-2 3.2"/><path d="M12 8.7l-9 6.3a1.3 1.3 0 0 0 .8 2.3h16.4a1.3 1.3 0 0 0 .8-2.3z"/>)"},
    {"barcode", R"(<path d="M4 6v12M7 6v12M10.5 6v12M13 6v12M16.5 6v12M20 6v12"/>)"},
    {"camera", R"(<path d="M4 8h3l2-3h6l2 3h3v11H4z"/><circle cx="12" cy="13" r="3.5"/>)"},
    {"save", R"(<path d="M5 4h11l3 3v13H5z"/><path d="M8 4v5h7V4M8 20v-6h8v6"/>)"},
    {"torch", R"(<path d="M8 3h8v4l-2 3v11h-4V10L8 7z"/><path d="M8 7h8M12 13v2"/>)"},
    {"remove-one", R"(<circle cx="12" cy="12" r="8.5"/><path d="M8 12h8"/>)"},
    {"printer",
     R"(<path d="M7 9V4h10v5"/><rect x="3" y="9" width="18" height="8" rx="2"/><path d="M7 14h10v6H7z"/>)"},
    {"download", R"(<path d="M12 4v11M7 10l5 5 5-5"/><path d="M5 20h14"/>)"},
    {"external",
     R"(<path d="M14 4h6v6M20 4l-9 9"/><path d="M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5"/>)"},
    {"edit", R"(<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13.5 6.5l4 4"/>)"},
    {"chevron-up", R"(<path d="M5 15l7-7 7 7"/>)"},
    {"chevron-down", R"(<path d="M5 9l7 7 7-7"/>)"},
    {"scan",
     R"(<path d="M4 8V5h3M17 5h3v3M20 16v3h-3M7 19H4v-3"/><path d="M8 9v6M11 9v6M13.5 9v6M16 9v6"/>)"},
    {"image",
     R"(<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="9" cy="10" r="2"/><path d="M21 16l-5-5-9 9"/>)"},
    {"copy",
     R"(<rect x="9" y="9" width="11" height="11" rx="2"/><path d="M5 15V6a2 2 0 0 1 2-2h9"/>)"},
    {"key", R"(<circle cx="8" cy="15" r="4"/><path d="M11 12l8-8M16 7l2 2M14 9l2 2"/>)"},
    {"shield", R"(<path d="M12 3l7 3v6c0 4.5-3 7.5-7 9-4-1.5-7-4.5-7-9V6z"/>)"},
    {"badge",
     R"(<path d="M12 3l7 3v6c0 4.5-3 7.5-7 9-4-1.5-7-4.5-7-9V6z"/><path d="M9 12l2 2 4-4"/>)"},
    {"pencil", R"(<path d="M4 20l1-4L16 5l3 3L8 19z"/><path d="M14 7l3 3"/>)"},
    {"update", R"(<path d="M12 4v11M7 10l5 5 5-5"/><path d="M5 20h14"/>)"},
    {"restore", R"(<path d="M4 12a8 8 0 1 0 2.3-5.6"/><path d="M4 4v5h5"/>)"},
    {"grid",
     R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 9.5h18M3 15h18M9 4v16"/>)"},
    {"pdf", R"(<path d="M6 3h8l5 5v13H6z"/><path d="M14 3v5h5"/><path d="M9 13h6M9 17h4"/>)"},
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
