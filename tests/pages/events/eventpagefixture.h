#pragma once

#include "pagefixture.h"

#include "app/configapp.h"
#include "store/settingcatalogue.h"

#include <memory>

// A page of the events group opened on a board with the given counts.
template <typename Page>
class EventPageFixture : public PageFixture<Page>
{
protected:
    static void Board(uint32_t sensors, uint32_t controls)
    {
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.sensorCount = sensors;
        hw.controlCount = controls;
    }

    void Open()
    {
        PageFixture<Page>::Open();
        drive = std::make_unique<GridDriver>(this->page->Grid(), GridDriver::BodyCells);
    }

    static uint32_t Staged() { return GetConfigApp().m_ConfigDB.CheckChanged(); }

    std::unique_ptr<GridDriver> drive;
};
