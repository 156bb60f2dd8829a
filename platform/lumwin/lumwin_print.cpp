// lumwin: the plot tool: page set-up, printing and PDF output of the
// canvas (a PDF file when no printer is there, or in test mode).
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/lumwin/lumwin_internal.h"
#include "platform/lumwin/lumwin_qt.h"
#include "platform/lumwin/testmode.h"

using namespace lumwin_detail;

// --- plot tool --------------------------------------------------------------------------------

static QPageLayout& page_layout() {
    if (!st().page_layout)
        st().page_layout = std::make_unique<QPageLayout>(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    return *st().page_layout;
}

static int paint_on(QPagedPaintDevice& dev, GfxPlotRedrawProc redraw, void* data) {
    QPainter p;
    if (!p.begin(&dev)) return -1;
    QRect r = p.viewport();
    if (redraw) redraw(&p, r.width(), r.height(), data);
    p.end();
    return 0;
}

static int write_pdf(const QString& path, GfxPlotRedrawProc redraw, void* data) {
    QPdfWriter pdf(path);
    pdf.setPageLayout(page_layout());
    pdf.setResolution(300);
    pdf.setCreator("QUARN");
    int r = paint_on(pdf, redraw, data);
    if (r == 0) st().plot_file = path.toStdString();
    return r;
}

// A page answered in test mode: the words of a page size ("A3", "Letter")
// and "portrait" or "landscape", in any order and case; false when a word
// is neither.
static bool page_from_words(const std::string& answer, QPageLayout* layout) {
    QPageLayout page = *layout;
    const QStringList words = q(answer.c_str()).split(' ', Qt::SkipEmptyParts);
    for (const QString& w : words) {
        if (w.compare("portrait", Qt::CaseInsensitive) == 0) {
            page.setOrientation(QPageLayout::Portrait);
            continue;
        }
        if (w.compare("landscape", Qt::CaseInsensitive) == 0) {
            page.setOrientation(QPageLayout::Landscape);
            continue;
        }
        bool found = false;
        for (int id = 0; id <= QPageSize::LastPageSize && !found; ++id) {
            const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
            if (size.isValid() && size.key().compare(w, Qt::CaseInsensitive) == 0) {
                page.setPageSize(size);
                found = true;
            }
        }
        if (!found) return false;
    }
    *layout = page;
    return true;
}

// The page set-up: the printer's own when there is one, else that of the
// PDF output; in test mode the scripted answer sets the page ("cancel", or
// none queued, leaves it).
static int page_setup(bool have_printer, const char* name) {
    if (testmode::on()) {
        std::string a;
        if (!testmode::next_answer(a) || a == "cancel") {
            gfxTestTrace("pagesetup", name);
            return -1;
        }
        if (!page_from_words(a, &page_layout())) {
            gfxTestTrace("pagesetup refused", a.c_str());
            return -1;
        }
        gfxTestTrace("pagesetup", a.c_str());
        return 0;
    }
    if (!st().app) return -1;
    QPrinter printer;
    if (!have_printer) printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(page_layout());
    QPageSetupDialog dlg(&printer, st().top);
    dlg.setWindowTitle(have_printer ? "Page Setup" : "Page Setup (PDF output)");
    guard_typed_ahead(&dlg);  // the keys that ran Setup Page open no list of it
    if (dlg.exec() != QDialog::Accepted) return -1;
    page_layout() = printer.pageLayout();
    return 0;
}

int gfxPopupPlotTool(GfxPlotMode mode, const char* name, GfxPlotRedrawProc redraw, void* data) {
    st().plot_file.clear();
    QString base = QFileInfo(q_path(name && *name ? name : "Unnamed")).completeBaseName();
    if (base.isEmpty()) base = "Unnamed";
    bool have_printer = !testmode::on() && st().app && !QPrinterInfo::availablePrinters().isEmpty();
    if (mode == GFX_PLOT_PAGE_SETUP) return page_setup(have_printer, name);
    if (!have_printer) {
        QString path = QDir::current().filePath(base + ".pdf");
        if (testmode::on()) {
            std::string a;
            if (testmode::next_answer(a)) {
                if (a == "cancel") return -1;
                path = QString::fromStdString(a);
            }
            gfxTestTrace("plot", path.toUtf8().constData());
        } else if (st().app && st().top && st().top->isVisible()) {
            path = QFileDialog::getSaveFileName(st().top, "Print to PDF", path, "PDF files (*.pdf)");
            if (path.isEmpty()) return -1;
        }
        return write_pdf(path, redraw, data);
    }
    QPrinter printer;
    printer.setPageLayout(page_layout());
    printer.setDocName(base);
    QPrintDialog dlg(&printer, st().top);
    guard_typed_ahead(&dlg);
    if (dlg.exec() != QDialog::Accepted) return -1;
    if (printer.outputFormat() == QPrinter::PdfFormat) st().plot_file = printer.outputFileName().toStdString();
    return paint_on(printer, redraw, data);
}

void gfxSetPlotOrientation(int landscape) {
    page_layout().setOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

const char* gfxPlotLastFile() { return st().plot_file.c_str(); }
