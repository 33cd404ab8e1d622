#include "fakepages.h"

void FakePage::StoreSettings(bool withFiles)
{
    ++stores;
    if (onStore)
        onStore(withFiles);
}

bool FakePage::SavePendingFiles(QString* why)
{
    if (!saveError.isEmpty()) {
        *why = saveError;
        return false;
    }
    ++savedFiles;
    pending = 0;
    return true;
}

void FakePage::PutPreviewFrame(const uint8_t* rgb, int camera, int width, int height)
{
    steps << QStringLiteral("put");
    frames.append({camera, width, height, QByteArray(reinterpret_cast<const char*>(rgb), width * height * 3)});
}

void FakePage::AnalyseFrame(const uint8_t*, int, int, int param)
{
    steps << QStringLiteral("analyse");
    analysed << param;
}

CDlgConfigMain::PageFactories FakePageSet::Factories(std::initializer_list<int> indexes)
{
    CDlgConfigMain::PageFactories factories;
    for (int index : indexes) {
        factories[index] = [this, index](CDlgConfigMain* owner) -> CSetupPage* {
            auto* page = new FakePage(owner);
            created[index] = page;
            ++creations[index];
            if (auto s = setup.find(index); s != setup.end())
                s->second(*page);
            return page;
        };
    }
    return factories;
}
