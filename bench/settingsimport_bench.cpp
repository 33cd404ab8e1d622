// Reading a settings copy and previewing or staging it on a recorder of 64
// cameras: a copy at the size limit made of settings this program does not
// know (each is listed as skipped), and one with as many special days and
// users as a copy may hold.
#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/settingsarchive.h"
#include "store/settingsimport.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Cameras, sensors and controls of the recorder; Copy writes the same counts so the copy matches
// it.
const RecorderCounts kRecorder{64, 32, 32};

// A copy with no settings, special days or users, and a full schedule of kDays days, each with one
// row of kHours 'C' per camera.
QJsonObject Copy()
{
    QJsonArray schedule;
    for (int day = 0; day < CScheduleTable::kDays; ++day) {
        QJsonArray rows;
        for (int camera = 0; camera < kRecorder.cameras; ++camera)
            rows.append(QString(CScheduleTable::kHours, u'C'));
        schedule.append(rows);
    }
    return {{"kind", CSettingsArchive::kKind},
            {"version", CSettingsArchive::kVersion},
            {"recorder", QJsonObject{{"cameras", kRecorder.cameras}, {"sensors", kRecorder.sensors}, {"controls", kRecorder.controls}}},
            {"settings", QJsonArray{}},
            {"schedule", schedule},
            {"specialDays", QJsonArray{}},
            {"users", QJsonArray{}}};
}

// Unknown codes until the file is just below the size limit.
QByteArray UnknownCodes(int* count)
{
    QJsonObject top = Copy();
    // Bytes left under the size limit once the copy without settings is encoded.
    const qsizetype rest = CSettingsArchive::kSizeLimit - QJsonDocument(top).toJson(QJsonDocument::Compact).size();
    const QByteArray one = QJsonDocument(QJsonArray{QJsonObject{{"code", "u0000000"}, {"index", 0}, {"value", ""}}}).toJson(QJsonDocument::Compact);
    // A one-entry array is the entry plus two brackets; in a longer array each entry costs itself
    // plus one comma, so size minus 1 is the cost per entry, and one entry fewer leaves a margin.
    // For example, rest 1000 and one 45 gives 1000 / 44 = 22, minus 1 = 21 codes.
    const int codes = int(rest / (one.size() - 1)) - 1;
    QJsonArray settings;
    for (int i = 0; i < codes; ++i)
        settings.append(QJsonObject{{"code", QStringLiteral("u%1").arg(i, 7, 10, QChar(u'0'))}, {"index", 0}, {"value", ""}});
    top["settings"] = settings;
    *count = codes;
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

QByteArray DaysAndUsers()
{
    QJsonObject top = Copy();
    // The first day's rows, reused as the plan of every special day.
    const QJsonArray plan = top["schedule"].toArray().at(0).toArray();
    QJsonArray days, users;
    // Consecutive days from a fixed start, so every date is distinct.
    for (int i = 0; i < CSettingsArchive::kMostSpecialDays; ++i)
        days.append(QJsonObject{{"date", QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate)}, {"plan", plan}});
    // Ids user0, user1 and so on, so no id repeats.
    for (int i = 0; i < CSettingsArchive::kMostUsers; ++i)
        users.append(QJsonObject{{"id", QStringLiteral("user%1").arg(i)}, {"group", "Users"}, {"rights", "0000"},
                                 {"hiddenCameras", ""}, {"memo", ""}, {"logoffTime", "0"}});
    top["specialDays"] = days;
    top["users"] = users;
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

// Members are initialised in declaration order: base needs dir and days needs base, so this order
// must be kept.
struct Stores
{
    QTemporaryDir dir;
    QString base = dir.path() + u'/';
    CConfigDatabase config;
    CUserDatabase users;
    CScheduleTable schedule;
    CSpecialDayStore days{CSpecialDayStore::FolderIn(base)};

    bool Open()
    {
        // Transactions are opened so each run's writes can be rolled back; opening stops at the
        // first step that fails.
        return config.OpenConfigDB(base) && users.OpenUserDB(base) && config.BeginTran() && users.BeginTran();
    }
};

// Decodes the file, builds an import for kRecorder, and stages it into the stores when stage is
// true or previews it otherwise.
void Run(benchmark::State& state, const QByteArray& file, bool stage)
{
    Stores stores;
    if (!stores.Open()) {
        state.SkipWithError("cannot open the stores");
        return;
    }
    for (auto _ : state) {
        CSettingsArchive::Contents contents;
        CSettingsArchive::Failure failure;
        if (!CSettingsArchive::Decode(file, contents, &failure)) {
            // failure.where says where decoding refused the file.
            state.SkipWithError(qPrintable(QStringLiteral("refused at %1").arg(failure.where)));
            return;
        }
        const CSettingsImport import(std::move(contents), kRecorder);
        QString why;
        CSettingsImport::Outcome outcome;
        const bool done = stage ? import.Stage(stores.config, stores.users, stores.schedule, stores.days, &why)
                                : import.Preview(stores.config, stores.users, stores.schedule, stores.days, outcome, &why);
        if (!done) {
            state.SkipWithError(qPrintable(why));
            return;
        }
        // Outside the timing, the stores are returned to their empty state and new transactions
        // begun, so each run starts alike.
        state.PauseTiming();
        stores.config.RollbackTran();
        stores.users.RollbackTran();
        stores.days.Discard();
        stores.config.BeginTran();
        stores.users.BeginTran();
        state.ResumeTiming();
    }
    // The file's size in KiB.
    state.counters["file_kib"] = double(file.size()) / 1024;
}

void BM_UnknownCodes(benchmark::State& state)
{
    int codes = 0;
    const QByteArray file = UnknownCodes(&codes);
    // A nonzero argument stages; zero previews.
    Run(state, file, state.range(0) != 0);
    state.counters["codes"] = codes;
}
// Each case runs once, since one run at the size limit already takes long.
BENCHMARK(BM_UnknownCodes)->ArgName("stage")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MostDaysAndUsers(benchmark::State& state)
{
    Run(state, DaysAndUsers(), state.range(0) != 0);
}
BENCHMARK(BM_MostDaysAndUsers)->ArgName("stage")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
