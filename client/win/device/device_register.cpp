// The start-up registration of the folder (ui/registration.h): the templates of every device
// view (document CDocDevice), the model families' constructors (each family's
// DeviceRegister<family>), and the factories of the views built so far, given once the
// application has made its templates. The rows of the logger, climate-controller and module
// views stay here until their folders come; the site-wide pseudo device's views (the
// software-versions report, the controllers' site views) are opened by device_common.cpp
// through these rows.
#include "device/co2_meter_device.h"
#include "device/device_string_ids.h"
#include "device/flow_device.h"
#include "device/gsm_device.h"
#include "device/instrument_devices.h"
#include "device/io_module_device.h"
#include "device/k480_device.h"
#include "device/modbus_universal_device.h"
#include "device/single_view_devices.h"
#include "device/small_model_devices.h"
#include "device/view_cal_aero.h"
#include "device/view_update_report.h"
#include "device/zt416_device.h"
#include "device/zt420_device.h"
#include "device/zt428_device.h"
#include "device/zt432_device.h"
#include "device/zt436_device.h"
#include "device/zt643_device.h"
#include "device/zt645_device.h"
#include "device/zt681_device.h"
#include "device/zt684_device.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "site/site.h"
#include "site/site_logdata.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"

namespace {

// {row, resource, document class, view class, subsystem, help context}
const vqxw::template_row_t device_template_rows[] = {
    {19, 225, "CDocDevice", "CViewCO2Site", 27, 225},
    {20, 225, "CDocDevice", "CViewColFloorHum", 27, 4595},
    {21, 225, "CDocDevice", "CViewColWatering", 27, 4607},
    {22, 225, "CDocDevice", "CViewColWateringSchedule", 27},
    {23, 132, "CDocDevice", "CViewUpdateReport", 19},
    {24, 132, "CDocDevice", "CViewDov2idiMoxaData", 29},
    {25, 225, "CDocDevice", "CViewGSMData", 29},
    {26, 225, "CDocDevice", "CViewK480Data", 29},
    {27, 225, "CDocDevice", "CViewVQAData", 25},
    {28, 132, "CDocDevice", "CViewVQAStatus", 25},
    {29, 225, "CDocDevice", "CViewVGBData", 25},
    {30, 132, "CDocDevice", "CViewVGBStatus", 25},
    {31, 225, "CDocDevice", "CViewVGBSingleData", 25},
    {32, 132, "CDocDevice", "CViewZT310Status", 29},
    {33, 225, "CDocDevice", "CViewZT140Data", 29},
    {34, 225, "CDocDevice", "CViewZT145Data", 29},
    {35, 132, "CDocDevice", "CViewZT230Status", 29},
    {36, 132, "CDocDevice", "CViewZT236Status", 29},
    {37, 225, "CDocDevice", "CViewZT412DData", 29},
    {38, 225, "CDocDevice", "CViewZT414K480Data", 29},
    {39, 225, "CDocDevice", "CViewZT418K480Data", 29},
    {40, 225, "CDocDevice", "CViewZT416Data", 29},
    {41, 225, "CDocDevice", "CViewZT418Data", 29},
    {42, 225, "CDocDevice", "CViewZT418Service", 29},
    {43, 225, "CDocDevice", "CViewZT420Data", 29},
    {44, 132, "CDocDevice", "CViewZT424Status", 29},
    {45, 225, "CDocDevice", "CViewZT424Data", 29},
    {46, 225, "CDocDevice", "CViewZT424Inputs", 29},
    {47, 225, "CDocDevice", "CViewZT426Data", 29},
    {48, 225, "CDocDevice", "CViewZT428Data", 29},
    {49, 225, "CDocDevice", "CViewZT432Data", 29},
    {50, 132, "CDocDevice", "CViewZT432Status", 29},
    {51, 225, "CDocDevice", "CViewZT434Data", 29},
    {52, 132, "CDocDevice", "CViewZT434Status", 29},
    {53, 225, "CDocDevice", "CViewZT436Data", 29},
    {54, 132, "CDocDevice", "CViewZT436Status", 29},
    {55, 132, "CDocDevice", "CViewZT438Status", 29},
    {56, 225, "CDocDevice", "CViewZT438Data", 29},
    {57, 225, "CDocDevice", "CViewZT643Data", 29},
    {58, 225, "CDocDevice", "CViewZT643v3Data", 29},
    {59, 225, "CDocDevice", "CViewK480ZT643Data", 29},
    {60, 225, "CDocDevice", "CViewZT512Data", 25},
    {61, 225, "CDocDevice", "CViewZT512Status", 25},
    {62, 225, "CDocDevice", "CViewZT512WifiDebug", 25},
    {63, 225, "CDocDevice", "CViewZT514Data", 25},
    {64, 225, "CDocDevice", "CViewZT514Status", 25},
    {66, 225, "CDocDevice", "CViewZT516LRData", 25},
    {67, 225, "CDocDevice", "CViewZT516LRStatus", 25},
    {68, 225, "CDocDevice", "CViewZT522Data", 25},
    {69, 225, "CDocDevice", "CViewZT522Service", 25},
    {70, 225, "CDocDevice", "CViewZT527Data", 25},
    {71, 225, "CDocDevice", "CViewZT527Status", 25},
    {72, 225, "CDocDevice", "CViewZT527WifiDebug", 25},
    {73, 225, "CDocDevice", "CViewZT548SerData", 29},
    {74, 225, "CDocDevice", "CViewZT633Data", 29},
    {75, 225, "CDocDevice", "CViewZT645Data", 29},
    {76, 225, "CDocDevice", "CViewZT647Data", 29},
    {77, 225, "CDocDevice", "CViewZT647GPRSData", 29},
    {78, 225, "CDocDevice", "CViewZT674Data", 29},
    {79, 225, "CDocDevice", "CViewZT652Data", 29},
    {80, 225, "CDocDevice", "CViewZT652AData", 29},
    {81, 225, "CDocDevice", "CViewZT652ATData", 29},
    {82, 225, "CDocDevice", "CViewZT652TData", 29},
    {83, 225, "CDocDevice", "CViewZT652EData", 29},
    {84, 225, "CDocDevice", "CViewZT654Data", 29},
    {85, 225, "CDocDevice", "CViewZT656Data", 29},
    {86, 225, "CDocDevice", "CViewZT658Data", 29},
    {87, 225, "CDocDevice", "CViewZT658TData", 29},
    {88, 225, "CDocDevice", "CViewZT661Data", 29},
    {89, 225, "CDocDevice", "CViewZT663Data", 29},
    {90, 225, "CDocDevice", "CViewZT665Data", 29},
    {91, 225, "CDocDevice", "CViewZT667Data", 29},
    {92, 225, "CDocDevice", "CViewZT672Data", 29},
    {93, 132, "CDocDevice", "CViewZT672Status", 29},
    {94, 225, "CDocDevice", "CViewZT681Data", 29},
    {95, 132, "CDocDevice", "CViewZT684Status", 29},
    {96, 225, "CDocDevice", "CViewZT684Results", 29},
    {97, 225, "CDocDevice", "CViewZT686Data", 29},
    {98, 225, "CDocDevice", "CViewZT691Data", 29},
    {99, 225, "CDocDevice", "CViewZT620Debug", 27},
    {100, 225, "CDocDevice", "CViewZT620AData", 27},
    {101, 225, "CDocDevice", "CViewZT620ASite", 27, 163},
    {102, 225, "CDocDevice", "CViewZT620ATuning", 27},
    {103, 225, "CDocDevice", "CViewZT620BData", 27},
    {104, 225, "CDocDevice", "CViewZT620CData", 27},
    {105, 225, "CDocDevice", "CViewZT620CSite", 27, 323},
    {106, 225, "CDocDevice", "CViewZT620DData", 27},
    {107, 132, "CDocDevice", "CViewZT620EDataStatus", 27},
    {108, 225, "CDocDevice", "CViewZT620EDataResults", 27},
    {109, 558, "CDocDevice", "CViewZT620EScheduler", 27},
    {110, 225, "CDocDevice", "CViewZT622Status", 27},
    {111, 225, "CDocDevice", "CViewZT622IO", 27},
    {112, 225, "CDocDevice", "CViewZT622Data", 27},
    {113, 225, "CDocDevice", "CViewZT622Screen", 27},
    {114, 225, "CDocDevice", "CViewZT622Site", 27, 587},
    {115, 225, "CDocDevice", "CViewZT622SData", 27},
    {116, 225, "CDocDevice", "CViewZT622SSite", 27, 3205},
    {117, 225, "CDocDevice", "CViewZT624Status", 27},
    {118, 225, "CDocDevice", "CViewZT624Data", 27},
    {119, 225, "CDocDevice", "CViewZT626Status", 27},
    {120, 225, "CDocDevice", "CViewZT626Data", 27},
    {121, 225, "CDocDevice", "CViewZT695Data", 29},
    {122, 225, "CDocDevice", "CViewZT698Data", 29},
    {123, 225, "CDocDevice", "CViewZT702Data", 29},
    {124, 225, "CDocDevice", "CViewZT702CompensationData", 29},
    {125, 225, "CDocDevice", "CViewZT702SerData", 29},
    {126, 225, "CDocDevice", "CViewZT704Data", 29},
    {127, 225, "CDocDevice", "CViewZT704CompensationData", 29},
    {128, 225, "CDocDevice", "CViewZT704SerData", 29},
    {129, 225, "CDocDevice", "CViewZT820Data", 29},
    {130, 225, "CDocDevice", "CViewZT820K480Data", 29},
    {131, 225, "CDocDevice", "CViewZT821Data", 29},
    {132, 225, "CDocDevice", "CViewZT824Data", 29},
    {133, 225, "CDocDevice", "CViewZT824K480Data", 29},
    {134, 132, "CDocDevice", "CViewZT826Status", 29},
    {135, 225, "CDocDevice", "CViewZT826Data", 29},
    {136, 225, "CDocDevice", "CViewZT827Data", 29},
    {137, 225, "CDocDevice", "CViewZT940Data", 29},
    {138, 225, "CDocDevice", "CViewZT941Data", 29},
    {139, 225, "CDocDevice", "CViewZT944Data", 29},
    {140, 225, "CDocDevice", "CViewZT946Data", 29},
    {141, 225, "CDocDevice", "CViewZT948Data", 29},
    {142, 225, "CDocDevice", "CViewZT949Data", 29},
    {143, 132, "CDocDevice", "CViewZT952Status", 29},
    {144, 225, "CDocDevice", "CViewZT952Data", 29},
    {145, 225, "CDocDevice", "CViewZT952K480Data", 29},
    {146, 225, "CDocDevice", "CViewZT318Data", 29},
    {147, 225, "CDocDevice", "CViewMemmertData", 29},
    {148, 225, "CDocDevice", "CViewModbusUniversalData", 29},
    {149, 132, "CDocDevice", "CViewPlanetICA102Status", 29},
    {150, 422, "CDocDevice", "CViewPlanetICA102Data", 29},
    {151, 225, "CDocDevice", "CViewMPP04Data", 29},
    {152, 225, "CDocDevice", "CViewADAM4017Data", 29},
    {153, 225, "CDocDevice", "CViewODE2Data", 29},
    {154, 225, "CDocDevice", "CViewPCC50Data", 29},
    {155, 225, "CDocDevice", "CViewGPSData", 29},
    {156, 225, "CDocDevice", "CViewASC105Data", 29},
    {157, 225, "CDocDevice", "CViewCalAero", 29},
    {158, 225, "CDocDevice", "CViewCumulativeData", 29},
    {159, 132, "CDocDevice", "CViewVIV2UDOData", 29},
    {160, 132, "CDocDevice", "CViewSR50AData", 29},
    {161, 225, "CDocDevice", "CViewDWKData", 29},
    {162, 132, "CDocDevice", "CViewCS450Data", 29},
    {163, 225, "CDocDevice", "CViewWXT520Data", 29},
    {164, 225, "CDocDevice", "CViewCO2AData", 29},
    {165, 225, "CDocDevice", "CViewMA500Data", 29},
    {166, 225, "CDocDevice", "CViewMML16RData", 29},
    {167, 225, "CDocDevice", "CViewDepotLoggerData", 25},
    {168, 132, "CDocDevice", "CViewDepotLoggerStatus", 25},
    {169, 225, "CDocDevice", "CViewCargoLoggerData", 25},
    {170, 225, "CDocDevice", "CViewCargoLoggerPL", 25},
    {171, 132, "CDocDevice", "CViewCameraStatus", 29},
    {172, 225, "CDocDevice", "CViewHC240Data", 29},
    {173, 132, "CDocDevice", "CViewWSHData", 29},
    {174, 132, "CDocDevice", "CViewFlowData", 29},
    {175, 132, "CDocDevice", "CViewZT505Data", 25},
    {176, 225, "CDocDevice", "CViewBacnetData", 29},
    {177, 225, "CDocDevice", "CViewCPower50Data", 29},
};

// The finished waterings of a device: the event report of the site's cache (the time range
// asked first) on the table of finished waterings, filtered by the device's name. 0 when the
// device has no site or its site's logged data cannot be opened.
int device_open_watering_report(CDeviceGeneric &device, int)
{
    CSite *site = device.Site();
    if (site == nullptr)
        return 0;
    auto *doc = dynamic_cast<CDocLogData *>(site->LogData().OpenLogData(nullptr, true));
    if (doc == nullptr)
        return 0;
    return doc->OpenEventReport("Zakonczone podlewanie", VQXDB_TYPE_WATERING_DONE,
                               device.GetName()) ? 1 : 0;
}

} // namespace

VQXW_FOLDER_REGISTRATION(device)
{
    vqxw::add_strings("device", vqxw::device_strings());
    vqxw::add_template_rows(device_template_rows);
    device_watering_window.set(device_open_watering_report);
    vqxw::add_template_factories([](vqxw::doc_template_registry &templates) {
        DeviceRegisterK480(templates);
        // The air-flow calibration station's view.
        CalAeroRegisterView(templates);
        // The software versions of the site's devices.
        DeviceSetUpdateReportTemplate(templates);
    });
    // The air-flow transmitters.
    DeviceRegisterFlow();
    // The panel controllers ZT416 and ZT418, the ZT420 logger and the ZT428 converter (their
    // views' factories come with the views).
    DeviceRegisterZT416();
    DeviceRegisterZT420();
    DeviceRegisterZT428();
    // The panel recorders ZT643, ZT643v3, ZT674, ZT645 and ZT647 (their views' factories and
    // dialogs come with the views and dialogs).
    DeviceRegisterZT643();
    DeviceRegisterZT645();
    // The ZT432 concentrator and the network devices ZT434, ZT436, ZT826 and ZT952 (their
    // views' factories and dialogs come with the views and dialogs).
    DeviceRegisterZT432();
    DeviceRegisterZT436();
    // The GSM modem, its gateway and the serial server; the single-view devices.
    DeviceRegisterGsm();
    DeviceRegisterSingleView();
    // The I/O modules, displays, BACnet devices and the air-flow calibration station (their
    // views have no factories yet, but the station's).
    DeviceRegisterModules();
    // The MODBUS universal device (its data view's template is found by its class name).
    DeviceRegisterModbusUniversal();
    // The carbon-dioxide meters and the relay module (their views and dialogs come later).
    DeviceRegisterCO2Meters();
    // The maker's small models and the other makers' instruments.
    DeviceRegisterSmallModels();
    DeviceRegisterInstruments();
    // The ZT-681 data concentrator and the ZT-684 weather station (their views' factories come
    // with the views).
    DeviceRegisterZT681();
    DeviceRegisterZT684();
}
