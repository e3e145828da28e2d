// The report text window: printing with repeated heading lines on a PDF printer (read
// back with pdftotext), saving, and the ENC report's archive; the update message window.
#include "mariner/TDlgFileEdit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "mariner/TUpdateMsgDlg.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/WidgetApplication.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns the text of all pages, with a form feed after each page. Standard error is merged in, so
// a message from pdftotext turns up in the text printed by a failed assertion. The result is empty
// if the command cannot be started.
std::string PdfText(const fs::path& pdf) {
    std::string out;
    FILE* p = popen(("pdftotext -layout '" + pdf.string() + "' - 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

class TDlgFileEditTest : public testing::Test {
protected:
    // Qt needs an application object before the first widget is built, so this must run before a
    // test creates its dialog.
    void SetUp() override { ASSERT_TRUE(testsupport::EnsureWidgetApplication()); }
    testsupport::TempProgramFolder folder{"text-window"};
};

TEST_F(TDlgFileEditTest, HundredLinesWithFiveHeadingLinesPrintOnTwoPagesEachOpeningWithThem) {
    ASSERT_EQ(std::system("command -v pdftotext >/dev/null"), 0) << "pdftotext (poppler-utils) is needed";
    const fs::path report = folder.Path() / "route.txt";
    {
        // The enclosing block closes the stream, so that the whole report is on disk when the
        // window loads it.
        std::ofstream out(report);
        for (int i = 0; i < 5; ++i) out << "HEAD" << i << "\n";
        for (int i = 5; i < 100; ++i) out << "line" << i << "\n";
    }
    TDlgFileEdit dlg;
    // Path and heading count are set before show(), which loads the file into the memo and puts
    // the path in the title.
    dlg.reportPath = QString::fromStdString(report.string());
    dlg.headerLines = 5;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), dlg.reportPath);
    EXPECT_TRUE(dlg.Memo->toPlainText().startsWith(QStringLiteral("HEAD0\nHEAD1")));
    const fs::path pdf = folder.Path() / "out.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    // The window asks this hook for its printer; the test hands over its own, set to write a PDF.
    // It is captured by reference, so it has to live until the click below has returned.
    dlg.printer = [&] { return &printer; };
    dlg.PrintBtn->click();
    const std::string text = PdfText(pdf);
    std::vector<std::string> pages;
    std::stringstream split(text);
    // Splits at the form feeds and drops pieces holding only blanks and line ends, so that they
    // are not counted as pages.
    for (std::string page; std::getline(split, page, '\f');)
        if (page.find_first_not_of(" \n") != std::string::npos) pages.push_back(page);
    ASSERT_EQ(pages.size(), 2u) << text;
    for (const std::string& page : pages) {
        // The heading lines do not contain "line", so the first match is the first body row of the
        // page.
        const std::size_t h0 = page.find("HEAD0"), h4 = page.find("HEAD4"), body = page.find("line");
        ASSERT_NE(h0, std::string::npos);
        EXPECT_LT(h0, h4);
        EXPECT_LT(h4, body) << "the heading lines open the page";
    }
    // A page takes 67 rows. The first has the five headings and line5 to line66; the second
    // repeats the headings and goes on with line67 to line99, so no row is lost or printed twice.
    EXPECT_NE(pages[0].find("line66"), std::string::npos);
    EXPECT_EQ(pages[0].find("line67"), std::string::npos) << "rows 0..66 a page";
    EXPECT_NE(pages[1].find("line67"), std::string::npos);
    EXPECT_NE(pages[1].find("line99"), std::string::npos);
}

TEST_F(TDlgFileEditTest, CancelledSaveStillWritesTheMemoAndTheEncReportArchives) {
    const fs::path report = folder.Path() / "ENCused.txt";
    std::ofstream(report) << "<b>old</b>\n";
    TDlgFileEdit dlg;
    int archived = 0, hidden = 0;
    dlg.archiveEncUsage = [&] { ++archived; };
    dlg.onHide = [&] { ++hidden; };
    // An empty name stands for a cancelled save dialog. The memo is then written to the current
    // reportPath.
    dlg.askSaveName = [](const QString&) { return QString(); };
    dlg.reportPath = QString::fromStdString(report.string());
    dlg.show();
    dlg.encReport = true;
    EXPECT_EQ(dlg.Memo->toPlainText(), QStringLiteral("<b>old</b>\n")) << "plain text, never markup";
    dlg.Memo->setPlainText(QStringLiteral("edited"));
    dlg.OKBtn->click();
    EXPECT_EQ(Read(report), "edited");
    EXPECT_EQ(archived, 1);
    const fs::path other = folder.Path() / "copy.txt";
    // With a name chosen, the text goes to the new file and reportPath moves there too.
    dlg.askSaveName = [&](const QString&) { return QString::fromStdString(other.string()); };
    dlg.OKBtn->click();
    EXPECT_EQ(Read(other), "edited");
    EXPECT_EQ(dlg.reportPath.toStdString(), other.string());
    // Cancel hides the window without destroying it, so the dialog can still be examined here. The
    // ENC flag must not survive the hiding, or the next report shown in the same window would
    // start out as an ENC report.
    dlg.CancelBtn->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(dlg.encReport) << "hiding clears the ENC flag";
}

TEST_F(TDlgFileEditTest, UpdateMessageAnswers) {
    struct Case {
        const char* button;
        int answer;
    } const cases[] = {{"Button1", TUpdateMsgDlg::kUpdateContinue},
                       {"Button2", TUpdateMsgDlg::kUpdateSkip},
                       {"Button3", TUpdateMsgDlg::kUpdateStop}};
    for (const Case& c : cases) {
        TUpdateMsgDlg dlg;
        // Ask() does not return until a button is clicked, so the click is queued first and runs
        // once the dialog's event loop has started. The buttons are looked up by object name,
        // which therefore has to stay as it is.
        QTimer::singleShot(0, &dlg, [&] { dlg.findChild<QPushButton*>(QString::fromLatin1(c.button))->click(); });
        EXPECT_EQ(dlg.Ask(QStringLiteral("<i>cell</i> update 3")), c.answer) << c.button;
        // Plain text format makes the label show the <i> tags as typed and not as italics.
        EXPECT_EQ(dlg.txInfo->textFormat(), Qt::PlainText);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Update Message"));
    }
}

}  // namespace
