#pragma once

#include "griddriver.h"
#include "settingsfixture.h"

#include "app/configapp.h"
#include "store/settingcatalogue.h"

#include <QTest>
#include <memory>

// A page of the events group opened on a board with the given counts.
template <typename Page>
class EventPageFixture : public SettingsFixture
{
protected:
    void TearDown() override
    {
        page.reset();
        GridDriver::Settle();
        SettingsFixture::TearDown();
    }

    static void Board(uint32_t sensors, uint32_t controls)
    {
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.sensorCount = sensors;
        hw.controlCount = controls;
    }

    void Open()
    {
        page = std::make_unique<Page>(nullptr);
        page->Create();
        page->resize(790, 640);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        drive = std::make_unique<GridDriver>(page->Grid(), GridDriver::BodyCells);
    }

    static uint32_t Staged() { return GetConfigApp().m_ConfigDB.CheckChanged(); }

    template <typename T>
    T* Child(const char* name) const
    {
        return page->template findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<Page> page;
    std::unique_ptr<GridDriver> drive;
};
