// The climate controllers' sheet slots (climate_sheets.h).
#include "climate/climate_sheets.h"

// Defines the single instance of each slot that the header declares extern. The start-up
// registration fills them through set(), and a sheet's function gets the record by reference, so
// its edits reach the caller.
vqxw::slot<bool(CDeviceGeneric &, zt620a_settings_t &)> zt620_settings_sheet{"zt620_settings_sheet"};
// Has the same type as zt620_settings_sheet, so the compiler would accept the two sheets'
// functions swapped at registration.
vqxw::slot<bool(CDeviceGeneric &, zt620a_settings_t &)> zt620_advanced_sheet{"zt620_advanced_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt620a_settings_t &, unsigned, unsigned)> zt620a_setup_sheet{
    "zt620a_setup_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt620c_settings_t &, uint8_t)> zt620c_settings_sheet{
    "zt620c_settings_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt620c_settings_t &, uint8_t, uint8_t)> zt620c_setup_sheet{
    "zt620c_setup_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt620d_settings_t &, uint8_t)> zt620d_settings_sheet{
    "zt620d_settings_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt620e_settings_t &)> zt620e_settings_sheet{
    "zt620e_settings_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt620e_settings_t &)> zt620e_pid_sheet{"zt620e_pid_sheet"};
