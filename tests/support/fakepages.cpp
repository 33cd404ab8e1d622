#include "fakepages.h"

void FakePage::StoreSettings(bool withFiles)
{
    ++stores;
    if (onStore)
        onStore(withFiles);
}

void FakePage::SavePendingFiles()
{
    ++savedFiles;
    pending = 0;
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
