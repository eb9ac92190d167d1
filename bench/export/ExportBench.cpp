// Export of a long answer: PDF and RTF of about 100 US Letter pages (280 sections), with the stages
// that make them.
#include "ExporterTextDocument.h"
#include "MarkdownDocument.h"
#include "RtfWriter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// One section of a typical long answer: heading, prose with inline styles, a list, code, a table.
QString section(int n) {
    // %1 is the section number and %2 its double: section 3 has the heading "Section 3", the
    // function answer3 and the table values 3 and 6.
    return QStringLiteral(
               "## Section %1\n\n"
               "This part of the answer explains the idea in ordinary prose, with **bold** and *italic* "
               "words, `inline code`, a [link](https://example.org/%1) and the odd non-ASCII word such "
               "as caf\u00e9 or \u201cquoted\u201d text. It goes on for a few sentences so that the "
               "paragraph wraps over several lines of the page, as real answers do when they explain "
               "something step by step and then summarise it.\n\n"
               "- first point about item %1\n- second point, a little longer than the first one\n"
               "- third point\n\n"
               "```cpp\nint answer%1(int x) {\n    return x * %1;\n}\n```\n\n"
               "| Column | Value |\n|---|--:|\n| alpha | %1 |\n| beta | %2 |\n\n")
        .arg(n)
        .arg(n * 2);
}

// Built on first use and then shared by every benchmark in the process, so only the first call
// pays for the 280 concatenations.
const QString& longAnswer() {
    static const QString text = [] {
        QString answer;
        for (int i = 1; i <= 280; ++i)
            answer += section(i);
        return answer;
    }();
    return text;
}

QByteArray exportAs(const UniformType& type) {
    const DocumentResult<FileWrapper> result = ExporterTextDocument{longAnswer(), type}.fileWrapper();
    // A failed export yields an empty array, so the counters below then report 0 pages and 0
    // bytes.
    return result.ok() ? *result.value().regularFileContents : QByteArray();
}

void BM_ExportPdf(benchmark::State& state) {
    QByteArray pdf;
    for (auto _ : state) {
        pdf = exportAs(UniformType::pdf());
        benchmark::DoNotOptimize(pdf.data());
    }
    // The page count, read from the file's page tree.
    const qsizetype at = pdf.lastIndexOf("/Type /Pages");
    const qsizetype count = pdf.indexOf("/Count ", at);
    // Six bytes after "/Count " are enough for the number, and the splits on space and line feed
    // keep only its digits: "104\n/K" reads as 104. With no "/Count " found, the counter is 0.
    state.counters["pages"] = count < 0 ? 0 : pdf.mid(count + 7, 6).split(' ').first().split('\n').first().toInt();
    state.counters["bytes"] = double(pdf.size());
}
// MinTime(2.0) runs each export for at least two seconds in all, so the few slow iterations still
// give a stable mean.
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ExportRtf(benchmark::State& state) {
    QByteArray rtf;
    for (auto _ : state) {
        rtf = exportAs(UniformType::rtf());
        benchmark::DoNotOptimize(rtf.data());
    }
    state.counters["bytes"] = double(rtf.size());
}
BENCHMARK(BM_ExportRtf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The stages: Markdown to HTML, HTML to styled text, styled text to RTF.
void BM_MarkdownToHtml(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::html(longAnswer()));
    // Counts UTF-8 bytes, so the accented and quoted words weigh more than their character count.
    state.counters["markdownBytes"] = double(longAnswer().toUtf8().size());
}
BENCHMARK(BM_MarkdownToHtml)->Unit(benchmark::kMillisecond);

void BM_HtmlToStyledText(benchmark::State& state) {
    // The HTML is made once outside the loop, so only the conversion to styled text is timed.
    const QString html = ExporterTextDocument::htmlStylePrefix() + Markdown::html(longAnswer());
    for (auto _ : state)
        benchmark::DoNotOptimize(ExporterTextDocument::attributedString(html));
}
BENCHMARK(BM_HtmlToStyledText)->Unit(benchmark::kMillisecond);

void BM_StyledTextToRtf(benchmark::State& state) {
    // Likewise the styled text exists before the loop and only the RTF writing is timed.
    const auto styled = ExporterTextDocument::attributedString(ExporterTextDocument::htmlStylePrefix() +
                                                               Markdown::html(longAnswer()));
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfWriter::write(*styled));
}
BENCHMARK(BM_StyledTextToRtf)->Unit(benchmark::kMillisecond);

// cmark-gfm 0.29.0.gfm.6 on its known polynomial-time inputs: why the kit's callers parse large text
// off the GUI thread with a time bound (Markdown::parseBounded).
void BM_PathologicalNestedImages(benchmark::State& state) {
    // Six characters a repeat: the argument 10000 gives 60000 characters. One iteration each,
    // since the larger inputs take long.
    const QString text = QStringLiteral("![[]()").repeated(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownDocument::parse(text).root());
}
BENCHMARK(BM_PathologicalNestedImages)->Arg(10000)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PathologicalWideTable(benchmark::State& state) {
    const int cells = int(state.range(0));
    // A header row and a delimiter row of `cells` columns: for 2 cells, "|a|a|\n|-|-|\n".
    const QString text = QStringLiteral("|") + QStringLiteral("a|").repeated(cells) + QStringLiteral("\n|") +
                         QStringLiteral("-|").repeated(cells) + QStringLiteral("\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownDocument::parse(text).root());
}
BENCHMARK(BM_PathologicalWideTable)->Arg(10000)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

