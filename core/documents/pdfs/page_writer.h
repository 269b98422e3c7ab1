// A PDF written page by page, for documents of hundreds of pages: each page is drawn, its
// content compressed and appended to the file's bytes as soon as it is done, so no page waits in
// memory for the others. The pages are drawn on a few threads at once and written in order.
// It draws what the layout layer's Canvas draws, in the same standard Helvetica fonts (nothing
// embedded), as pdf::write (libharu) draws it; pdf::write keeps every page until the end.
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

#include "documents/pdfs/layout.h"

namespace pdf {

// The file of `pages` pages (at least one) of one size. draw(canvas, page) draws page `page`
// (1-based); it is called once for each page, from several threads at once and in no particular
// order, so it must only read what it shares. onPage, when given, hears on the calling thread of
// each page written, in order, and may throw to stop.
QByteArray writePages(int pages, double width, double height,
                      const std::function<void(Canvas&, int page)>& draw, const QString& title = {},
                      const std::function<void(int page, int pages)>& onPage = {});

}  // namespace pdf
