/*
 * Collects one row per finished transfer, keyed by the job's position, so the map puts rows in the
 * order given. Text pads them into columns under the headings, then adds the count.
 */
#include "cli/SummaryTable.h"

#include "cli/TransferJob.h"
#include "cli/TransferOutcome.h"
#include "report/ServerText.h"
#include "report/TransferMeter.h"
#include "report/TransferReport.h"

#include <QLocale>
#include <QString>

#include <algorithm>

namespace ostrel {

namespace {

constexpr const char* Headings[] = {"HOST", "RESULT", "BYTES", "TIME", "REASON"};
constexpr std::size_t ColumnGap = 2;

std::size_t Width(const std::string& cell)
{
    return static_cast<std::size_t>(QString::fromStdString(cell).size());
}

std::string Result(const TransferOutcome& outcome)
{
    if (outcome.Succeeded())
        return "ok";
    return "failed (" + std::to_string(outcome.exitCode) + ")";
}

}  // namespace

void SummaryTable::Add(const TransferJob& job, const TransferOutcome& outcome)
{
    const std::optional<TransferSnapshot> shot = job.Snapshot(true);
    // A job without a snapshot still gets a row, with zero bytes and zero time.
    const std::int64_t bytes = shot ? shot->bytesMoved : 0;
    const std::int64_t elapsedMs = shot ? TransferReport::ElapsedMs(*shot) : 0;
    // The bytes use the current locale's digit grouping.
    Row row{ServerText::ForDisplay(job.Spec().host).toStdString(), Result(outcome),
            QLocale().toString(static_cast<qlonglong>(bytes)).toStdString(),
            TransferMeter::Duration(elapsedMs).toStdString(), outcome.reason};
    rows_.emplace(job.Position(), std::move(row));
    (outcome.Succeeded() ? succeeded_ : failed_) += 1;
}

std::string SummaryTable::Text() const
{
    std::vector<Row> table{Row(std::begin(Headings), std::end(Headings))};
    for (const auto& [position, row] : rows_)
        table.push_back(row);
    std::vector<std::size_t> widths(table.front().size(), 0);
    for (const Row& row : table) {
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], Width(row[column]));
    }
    std::string text;
    for (const Row& row : table) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            // Each cell but the last is padded to its column's widest cell plus two spaces: HOST
            // in a column 11 wide gets 9.
            if (column + 1 < row.size())
                line += std::string(widths[column] - Width(row[column]) + ColumnGap, ' ');
        }
        // Cuts the padding left before an empty last cell, as a success's empty reason leaves.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    text += std::to_string(rows_.size()) + " transfers: " + std::to_string(succeeded_) + " succeeded, " +
        std::to_string(failed_) + " failed\n";
    return text;
}

}  // namespace ostrel
