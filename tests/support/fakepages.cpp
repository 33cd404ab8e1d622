/*
 * Implements the fake page's recording hooks and the factories that build a fake page per index.
 * Any per-index setup is applied before the dialog receives the page.
 */
#include "fakepages.h"

#include "setupwnd/childcamdispdlg.h"

void FakePage::StoreSettings(bool withFiles)
{
    ++stores;
    if (onStore)
        onStore(withFiles);
}

bool FakePage::SavePendingFiles(QString* why)
{
    // A set saveError fails the save and leaves pending untouched, so the changes still count as
    // unsaved.
    if (!saveError.isEmpty()) {
        *why = saveError;
        return false;
    }
    ++savedFiles;
    pending = 0;
    return true;
}

void FakePage::OnInitDialog()
{
    if (!preview)
        return;
    auto* placeholder = new QWidget(this);
    placeholder->setGeometry(8, 8, 176, 144);
    m_pPreview = new CLivePreview(this, placeholder);
}

void FakePage::AnalyseFrame(const uint8_t* yuv422, int width, int height, int param)
{
    // -1 marks a frame that arrived while the page had no preview.
    const int shown = m_pPreview ? m_pPreview->Panel()->FrameWidth() : -1;
    // The copy takes two bytes per pixel of YUV 4:2:2, e.g. 176 by 144 gives 50688 bytes.
    measured.append({width, height, param, shown, QByteArray(reinterpret_cast<const char*>(yuv422), width * height * 2)});
}

CDlgConfigMain::PageFactories FakePageSet::Factories(std::initializer_list<int> indexes)
{
    CDlgConfigMain::PageFactories factories;
    for (int index : indexes) {
        factories[index] = [this, index](CDlgConfigMain* owner) -> CSetupPage* {
            auto* page = new FakePage(owner);
            // A later creation at the same index replaces the recorded page, while creations keeps
            // counting.
            created[index] = page;
            ++creations[index];
            if (auto s = setup.find(index); s != setup.end())
                s->second(*page);
            return page;
        };
    }
    return factories;
}
