/*
 * Lists the DM_* and App_MainCaption texts once, as an X-macro, and declares DMTextDefs, which
 * expands that list into TLangTextDef entries. The macro takes two callbacks. Entries written as
 * DERIVED(key) give only a key. Entries written as TEXT(key, text) also give an English string
 * literal. The expansion's result keeps the listed order, so moving an entry changes where it sits
 * in the vector DMTextDefs returns. Some texts hold a printf-style %d, for example
 * DM_ERR_Upgrade_ReqFail "Request Refuse,Code:%d!", and some end with a colon, which suggests a
 * detail is appended after them.
 */
#pragma once

// The texts of this application's windows and messages: the DM_* keys and the main window caption.

#include "lang/MyLanguage.h"

// Each line ends with a backslash so that the whole list stays one macro definition. Only the last
// entry has no backslash, so a new entry appended at the end must give the old last line a
// backslash. A caller chooses what DERIVED and TEXT expand to. DMTextDefs passes
// KVZ_LANG_DERIVED_DEF and KVZ_LANG_TEXT_DEF, so each entry becomes one element of a braced
// initializer list. Several keys share the same English text, for example DM_ERR_Upgrade_ReqSend
// and DM_ERR_ResDown_ReqSend. They stay separate entries with separate keys. The long
// DM_TIP_DiscoveryUnavailable text is built from adjacent string literals that join into one.
#define KVZ_DM_TEXTS(DERIVED, TEXT)                                                                  \
  DERIVED(DM_LABEL_Select)                                                                           \
  DERIVED(DM_LABEL_NodeID)                                                                           \
  DERIVED(DM_LABEL_IP)                                                                               \
  DERIVED(DM_LABEL_Name)                                                                             \
  DERIVED(DM_LABEL_Sychronize)                                                                       \
  DERIVED(DM_LABEL_Progress)                                                                         \
  DERIVED(DM_LABEL_Brief)                                                                            \
  DERIVED(DM_LABEL_DoorStations)                                                                     \
  DERIVED(DM_LABEL_IndoorMonitors)                                                                   \
  DERIVED(DM_LABEL_NameList)                                                                         \
  DERIVED(DM_LABEL_RoomTable)                                                                        \
  DERIVED(DM_LABEL_Input)                                                                            \
  DERIVED(DM_LABEL_State)                                                                            \
  DERIVED(DM_LABEL_Synchronized)                                                                     \
  DERIVED(DM_LABEL_Unsynchronized)                                                                   \
  DERIVED(DM_LABEL_Unchecked)                                                                        \
  DERIVED(DM_LABEL_Downloading)                                                                      \
  DERIVED(DM_LABEL_Property)                                                                         \
  DERIVED(DM_LABEL_Parameter)                                                                        \
  DERIVED(DM_LABEL_Enabled)                                                                          \
  DERIVED(DM_LABEL_Online)                                                                           \
  DERIVED(DM_LABEL_Offline)                                                                          \
  DERIVED(DM_LABEL_Version)                                                                          \
  DERIVED(DM_LABEL_ViewName)                                                                         \
  DERIVED(DM_LABEL_IntercomListDownload)                                                             \
  DERIVED(DM_LABEL_Building)                                                                         \
  DERIVED(DM_LABEL_NodeType)                                                                         \
  DERIVED(DM_LABEL_ExtendMode)                                                                       \
  DERIVED(DM_LABEL_None)                                                                             \
  DERIVED(DM_LABEL_GardUnit)                                                                         \
  DERIVED(DM_LABEL_Utility)                                                                          \
  DERIVED(DM_LABEL_GatewayTable)                                                                     \
  DERIVED(DM_LABEL_Description)                                                                      \
  DERIVED(DM_LABEL_Mark)                                                                             \
  DERIVED(DM_LABEL_DeviceRT)                                                                         \
  DERIVED(DM_LABEL_ResID)                                                                            \
  DERIVED(DM_LABEL_ResName)                                                                          \
  DERIVED(DM_LABEL_ResType)                                                                          \
  DERIVED(DM_LABEL_Firmware)                                                                         \
  DERIVED(DM_LABEL_MapNodeName)                                                                      \
  DERIVED(DM_LABEL_DeviceModel)                                                                      \
  DERIVED(DM_LABEL_Gateway)                                                                          \
  DERIVED(DM_LABEL_IntercomList)                                                                     \
  DERIVED(DM_LABEL_Added)                                                                            \
  DERIVED(DM_LABEL_RightAlignCode)                                                                   \
  DERIVED(DM_Btn_Check)                                                                              \
  DERIVED(DM_Btn_Start)                                                                              \
  DERIVED(DM_Btn_Stop)                                                                               \
  DERIVED(DM_Btn_Close)                                                                              \
  DERIVED(DM_Btn_Add)                                                                                \
  DERIVED(DM_Btn_Edit)                                                                               \
  DERIVED(DM_Btn_Delete)                                                                             \
  DERIVED(DM_Btn_CheckOnline)                                                                        \
  DERIVED(DM_Btn_Import)                                                                             \
  DERIVED(DM_Btn_Remove)                                                                             \
  DERIVED(DM_Btn_ClearFinished)                                                                      \
  DERIVED(DM_Btn_ClearAll)                                                                           \
  DERIVED(DM_Btn_Scan)                                                                               \
  DERIVED(DM_Btn_UpgradeFirmware)                                                                    \
  DERIVED(DM_Btn_ExportNameList)                                                                     \
  DERIVED(DM_Btn_ImportNameList)                                                                     \
  DERIVED(DM_Btn_DownloadIntercomList)                                                               \
  DERIVED(DM_Btn_Save)                                                                               \
  DERIVED(DM_Btn_Cancel)                                                                             \
  DERIVED(DM_Btn_Upload)                                                                             \
  DERIVED(DM_Btn_DownloadAll)                                                                        \
  DERIVED(DM_Btn_UpdateIP)                                                                           \
  DERIVED(DM_Btn_Discovery)                                                                          \
  DERIVED(DM_Btn_Select)                                                                             \
  DERIVED(DM_Btn_UpdateNode)                                                                         \
  DERIVED(DM_Btn_ModifyNodeID)                                                                       \
  DERIVED(DM_Btn_Reboot)                                                                             \
  TEXT(App_MainCaption, "KV-Zerevur")                                                                \
  TEXT(DM_ERR_InvalidDeviceView, "Invalid device view file!")                                        \
  TEXT(DM_ERR_CANT_OPEN_RES_PORT, "Can't open resource transfer port!")                              \
  TEXT(DM_ERR_CANT_OPEN_UDP_PORT, "Can't open UDP transfer port!")                                   \
  TEXT(DM_ERR_BindAddress, "Not a local IPv4 address, the program cannot run on it:")                \
  TEXT(DM_MM_File_Recent, "Recent &Projects")                                                        \
  TEXT(DM_TIP_AboutVersion, "Version")                                                               \
  TEXT(DM_TIP_AboutText, "Configures IP video-intercom installations.")                              \
  TEXT(DM_TIP_SimulatedDevices, "simulated devices")                                                 \
  TEXT(DM_TIP_DemoSiteStatus, "Demo site: the devices are simulated on this computer")               \
  TEXT(DM_ERR_SimulatorStart, "The device simulator could not be started:")                          \
  TEXT(DM_ERR_DemoFolder, "This folder cannot be made:")                                             \
  TEXT(DM_ERR_DemoCopy, "The demo project cannot be copied:")                                        \
  TEXT(DM_TIP_ExitCode, "Exit code")                                                                 \
  TEXT(DM_ERR_SimulatorStopped, "The device simulator has stopped; the devices no longer answer:")   \
  TEXT(DM_TIP_DiscoveryUnavailable,                                                                  \
       "Discovery needs multicast on the loopback network of the simulated devices, "                \
       "which this system does not allow here. Everything else works with the "                      \
       "devices' addresses.")                                                                        \
  TEXT(DM_ERR_BuildingName_Exist, "This building name alread exists!")                               \
  TEXT(DM_ERR_BuildingNo_Exist, "This building No. alread exists!")                                  \
  TEXT(DM_ERR_QuerySelFirmware, "Please select firmware file!")                                      \
  TEXT(DM_ERR_SelUpgradeNode, "Please select upgrade node!")                                         \
  TEXT(DM_ERR_BadFirmware, "Bad firmware file!")                                                     \
  TEXT(DM_ERR_Down_InvalidDevType, "Download Error,Invalid device type!")                            \
  TEXT(DM_ERR_Down_ReadDevTypeFail, "Download Error,Failed on read device type!")                    \
  TEXT(DM_ERR_Down_ReadDevTypeTimeout, "Download Timeout,Failed on read device type!")               \
  TEXT(DM_ERR_UP_InvalidDevType, "Upload Error,Invalid device type!")                                \
  TEXT(DM_ERR_UP_ReadDevTypeFail, "Upload Error,Failed on read device type!")                        \
  TEXT(DM_ERR_UP_ReadDevTypeTimeout, "Upload Timeout,Failed on read device type!")                   \
  TEXT(DM_ERR_Down_ParamFail, "Download Error! Parameter:")                                          \
  TEXT(DM_ERR_Down_ParamTimeout, "Download Timeout! Parameter:")                                     \
  TEXT(DM_ERR_UP_ParamFail, "Upload Error! Parameter:")                                              \
  TEXT(DM_ERR_UP_ParamTimeout, "Upload Timeout! Parameter:")                                         \
  TEXT(DM_ERR_InvalidVersion, "Invalid version!")                                                    \
  TEXT(DM_ERR_Down_PropFail, "Download Error! Property:")                                            \
  TEXT(DM_ERR_Down_PropTimeout, "Download Timeout! Property:")                                       \
  TEXT(DM_ERR_UP_PropFail, "Upload Error! Property:")                                                \
  TEXT(DM_ERR_UP_PropTimeout, "Upload Timeout! Property:")                                           \
  TEXT(DM_ERR_CheckVersionFail, "Check Version Fail")                                                \
  TEXT(DM_ERR_UpgradeFail, "Upgrade Fail!")                                                          \
  TEXT(DM_ERR_Upgrade_InvalidVersion, "Upgrade Fail,invalid version!")                               \
  TEXT(DM_ERR_Upgrade_LenError, "Upgrade Fail,length error!")                                        \
  TEXT(DM_ERR_Upgrade_MD5Check, "Upgrade Fail, md5 check error!")                                    \
  TEXT(DM_ERR_Upgrade_Reboot, "Reboot error!")                                                       \
  TEXT(DM_ERR_Upgrade_ReqSend, "Request Send Fail!")                                                 \
  TEXT(DM_ERR_Upgrade_ReqNoReply, "Request No Reply!")                                               \
  TEXT(DM_ERR_Upgrade_ReqFail, "Request Refuse,Code:%d!")                                            \
  TEXT(DM_ERR_Upgrade_SendEnd, "End Trans Send Fail!")                                               \
  TEXT(DM_ERR_Upgrade_EndNoReply, "End Trans No Reply!")                                             \
  TEXT(DM_ERR_Upgrade_EndFail, "End Trans,Code:%d!")                                                 \
  TEXT(DM_ERR_Upgrade_SendPack, "Trans Pack,Send Fail")                                              \
  TEXT(DM_ERR_Upgrade_TransPackNoReply, "Trans Pack,No Reply")                                       \
  TEXT(DM_ERR_Upgrade_TransBreak, "Trans Break,Code:%d!")                                            \
  TEXT(DM_ERR_Upgrade_DevOffline, "Device offline")                                                  \
  TEXT(DM_ERR_Upgrade_InvalideDevType, "Invalid device type!")                                       \
  TEXT(DM_ERR_Upgrade_FailLoadFirmware, "Failed on load firmware!")                                  \
  TEXT(DM_ERR_Upgrade_FirmTooLarge, "Firmware package too large (over 64 MiB)!")                     \
  TEXT(DM_ERR_Upgrade_BusyTooLong, "Upgrade Fail, device busy too long!")                            \
  TEXT(DM_ERR_WorkerStart, "Cannot start a worker thread:")                                          \
  TEXT(DM_ERR_TransferPause, "TransferPause must be a whole number of milliseconds from 0 to 1000:") \
  TEXT(DM_LABEL_Parallel, "Devices at once (0 = all)")                                               \
  TEXT(DM_Btn_RetryFailed, "Retry Failed")                                                           \
  TEXT(DM_TIP_WaitTurn, "Waiting for its turn...")                                                   \
  TEXT(DM_TIP_QueryCloseWaiting, "Devices waiting for their turn will not be upgraded. Close?")      \
  TEXT(DM_ERR_ResDown_ReqSend, "Request Send Fail!")                                                 \
  TEXT(DM_ERR_ResDown_ReqNoReply, "Request No Reply!")                                               \
  TEXT(DM_ERR_ResDown_ReqFail, "Request Refuse,Code:%d!")                                            \
  TEXT(DM_ERR_ResDown_SendEnd, "End Trans Send Fail!")                                               \
  TEXT(DM_ERR_ResDown_EndNoReply, "End Trans No Reply!")                                             \
  TEXT(DM_ERR_ResDown_EndFail, "End Trans,Code:%d!")                                                 \
  TEXT(DM_ERR_ResDown_SendPack, "Trans Pack,Send Fail")                                              \
  TEXT(DM_ERR_ResDown_TransPackNoReply, "Trans Pack,No Reply")                                       \
  TEXT(DM_ERR_ResDown_TransBreak, "Trans Break,Code:%d!")                                            \
  TEXT(DM_ERR_ResDown_DevOffline, "Device offline")                                                  \
  TEXT(DM_ERR_ResDown_InvalideDevType, "Invalid device type!")                                       \
  TEXT(DM_ERR_ResCheck_ReqSend, "Request Send Fail")                                                 \
  TEXT(DM_ERR_ResCheck_ReqNoReply, "Request No Reply")                                               \
  TEXT(DM_ERR_ResCheck_ReqFail, "Error Code:")                                                       \
  TEXT(DM_ERR_NoEnoughIP, "The selected node count too more,compare with starting ip!")              \
  TEXT(DM_TIP_QueryDeleteView, "Are you sure you want to remove this device view from the library?") \
  TEXT(DM_TIP_QueryProjectSave, "This project has been modified. Do you want to save it?")           \
  TEXT(DM_TIP_QueryDeleteBuilding, "Deleted this node will lost all sub data,Do you want continue?") \
  TEXT(DM_TIP_LoadFirm, "Load firmware ...")                                                         \
  TEXT(DM_TIP_VerifyDevice, "Verify device ...")                                                     \
  TEXT(DM_TIP_DownloadReq, "Download request...")                                                    \
  TEXT(DM_TIP_Downloading, "Downloading ...")                                                        \
  TEXT(DM_TIP_VerifyDownload, "Verify download...")                                                  \
  TEXT(DM_TIP_Reboot, "reboot...")                                                                   \
  TEXT(DM_TIP_RebootWait, "Wait reboot...")                                                          \
  TEXT(DM_TIP_CheckUpgrade, "Check upgrade...")                                                      \
  TEXT(DM_TIP_Finished, "Finished")                                                                  \
  TEXT(DM_TIP_InvalidInput, "Invalid input")                                                         \
  TEXT(DM_TIP_IPExists, "This IP already exists!")                                                   \
  TEXT(DM_TIP_InvalidIP, "Invalid IP")                                                               \
  TEXT(DM_TIP_InvalidIPAddress, "Invalid IP Address")                                                \
  TEXT(DM_TIP_Invalidmask, "Invalid mask")                                                           \
  TEXT(DM_TIP_Invalidgateway, "Invalid gateway")                                                     \
  TEXT(DM_TIP_NodeIDExists, "This node ID already exists!")                                          \
  TEXT(DM_TIP_QueryDelIPNode, "Deleted this node will lost all sub data,Do you want continue?")      \
  TEXT(DM_TIP_Down_Succ, "Download Succeed!")                                                        \
  TEXT(DM_TIP_Up_Succ, "Upload Succeed!")                                                            \
  TEXT(DM_TIP_SelectNode, "Please select node")                                                      \
  TEXT(DM_TIP_RebootFail, "Failed on reboot device")                                                 \
  TEXT(DM_TIP_RebootSucc, "Succeed reboot device")                                                   \
  TEXT(DM_TIP_ResetParamSucc, "Succeed reset to factory")                                            \
  TEXT(DM_TIP_ResetParamFail, "Failed on reset to factory")                                          \
  TEXT(DM_TIP_DevNotOnline, "Device not online")                                                     \
  TEXT(DM_TIP_OtherError, "Other error")                                                             \
  TEXT(DM_TIP_TimeOut, "Timeout error")                                                              \
  TEXT(DM_TIP_ReadDevTypeFail, "Failed on read device type")                                         \
  TEXT(DM_MM_View_ByIP, "By &IP")                                                                    \
  TEXT(DM_MM_View_ByBuilding, "By &Building")                                                        \
  TEXT(DM_MM_Option_DevLib, "Device &Liberary")                                                      \
  TEXT(DM_LABEL_CSGroup, "Common Stations")                                                          \
  TEXT(DM_LABEL_DSGroup, "Door Stations")                                                            \
  TEXT(DM_LABEL_IMGroup, "Indoor Monitors")                                                          \
  TEXT(DM_LABEL_UnAssigned, "Unassigned")                                                            \
  TEXT(DM_LABEL_UpdateTime, "Update time:")                                                          \
  TEXT(DM_LABEL_Finished, "finished")                                                                \
  TEXT(DM_LABEL_BuildingNo, "No.")                                                                   \
  TEXT(DM_LABEL_BuildingName, "Name")                                                                \
  TEXT(DM_LABEL_IPNodeConfig, "IP Node Configuration")                                               \
  TEXT(DM_LABEL_Addr, "Address")                                                                     \
  TEXT(DM_LABEL_DevType, "Device Type")                                                              \
  TEXT(DM_LABEL_CSConfig, "Common Station Configuration")                                            \
  TEXT(DM_LABEL_DSConfig, "Door Station Configuration")                                              \
  TEXT(DM_LABEL_DevClass, "Class")                                                                   \
  TEXT(DM_LABEL_DevLib, "Device Liberary")                                                           \
  TEXT(DM_LABEL_DSNLDown, "DS Name List Download")                                                   \
  TEXT(DM_LABEL_GTDownload, "Download Gateway Table")                                                \
  TEXT(DM_LABEL_VirtualAddr, "Virtual Address")                                                      \
  TEXT(DM_LABEL_LogicAddr, "Logic Address")                                                          \
  TEXT(DM_LABEL_IMConfig, "Indoor Monitor Configuration")                                            \
  TEXT(DM_LABEL_IMMapGLDownload, "Download IM Map Gard Unit")                                        \
  TEXT(DM_LABEL_IMNLDownload, "IM NameList Download")                                                \
  TEXT(DM_LABEL_MacAddr, "Mac Address")                                                              \
  TEXT(DM_LABEL_CS, "Common Station")                                                                \
  TEXT(DM_LABEL_DS, "Door Station")                                                                  \
  TEXT(DM_LABEL_IM, "Indoor Monitor")                                                                \
  TEXT(DM_LABEL_DSIM, "Door Station & Indoor Monitor")                                               \
  TEXT(DM_LABEL_VideoRes, "Video Resources")                                                         \
  TEXT(DM_LABEL_ProjectProp, "Project Property")                                                     \
  TEXT(DM_LABEL_RTDownload, "Room Table Download")                                                   \
  TEXT(DM_LABEL_MapVResName, "Map Video Resource")                                                   \
  TEXT(DM_LABEL_SelectVideoRes, "Select Video Resource")                                             \
  TEXT(DM_LABEL_ResType_Camera, "Camera")                                                            \
  TEXT(DM_LABEL_ResType_QSW, "QSW")                                                                  \
  TEXT(DM_TIP_InputCollides, "Another device of this building has the same input")                   \
  TEXT(DM_LABEL_ResProp, "Property")                                                                 \
  TEXT(DM_LABEL_ResProp_Private, "Private")                                                          \
  TEXT(DM_LABEL_ResProp_Public, "Public")                                                            \
  TEXT(DM_LABEL_ResProp_Map, "Map")                                                                  \
  TEXT(DM_LABEL_VResDownload, "Video Resource Download")                                             \
  TEXT(DM_LABEL_SelUpgradeNode, "Select Upgrade Node")                                               \
  TEXT(DM_LABEL_FirmwareUpgarde, "Firmware Upgrade")                                                 \
  TEXT(DM_LABEL_NoAssignedDevType, "No Assigned Device Type")                                        \
  TEXT(DM_LABEL_NetMask, "Mask")                                                                     \
  TEXT(DM_LABEL_MfgSN, "Mfg_Sn")                                                                     \
  TEXT(DM_LABEL_SelByType, "Select by type")                                                         \
  TEXT(DM_LABEL_BatchIPAssign_Start, "Enter starting IP address and subnet mask")                    \
  TEXT(DM_LABEL_BatchIPConfiguration, "Batch IP address configuration")                              \
  TEXT(DM_LABEL_CSCount, "CS Count")                                                                 \
  TEXT(DM_LABEL_GUCount, "Gard Unit Count")                                                          \
  TEXT(DM_LABEL_DSIMCount, "DS && IM Count")                                                         \
  TEXT(DM_LABEL_IPSeg, "IP Seg")                                                                     \
  TEXT(DM_LABEL_IPMap, "IP Map")                                                                     \
  TEXT(DM_LABEL_DevMap, "Device Map")                                                                \
  TEXT(DM_LABEL_DSNameList, "DS Name List")                                                          \
  TEXT(DM_LABEL_IMNameList, "IM Name List")                                                          \
  TEXT(DM_LABEL_IMGLMap, "IM&GU Map")                                                                \
  TEXT(DM_LABEL_DownloadAllRes, "Download all resources")                                            \
  TEXT(DM_LABEL_CanChangeIP, "Can change IP")                                                        \
  TEXT(DM_LABEL_IPNodeDiscovery, "IP Node Discovery")                                                \
  TEXT(DM_LABEL_InputNewNodeID, "Input New Node ID")                                                 \
  TEXT(DM_LABEL_NewNodeID, "New Node ID")                                                            \
  TEXT(DM_LABEL_NewIP, "New IP")                                                                     \
  TEXT(DM_LABEL_DSUniName, "DS(unicode)")                                                            \
  TEXT(DM_LABEL_SelDeviceVersion, "Select Device View")                                              \
  TEXT(DM_LABEL_UnicodeEnable, "Enable Unicode")                                                     \
  TEXT(DM_LABEL_Btn_NUM, "Button Number")                                                            \
  TEXT(DM_Label_SipServer, "SIP Server")                                                             \
  TEXT(DM_Label_SipPort, "SIP Port")                                                                 \
  TEXT(DM_Label_SipUserName, "SIP UserName")                                                         \
  TEXT(DM_Label_SipPassword, "SIP Password")                                                         \
  TEXT(DM_LABEL_SipCfgDownload, "SIP Configuration Download")                                        \
  TEXT(DM_LABEL_SipCfg, "SIP Configuration")                                                         \
  TEXT(DM_Btn_SelAll, "Select All")                                                                  \
  TEXT(DM_Btn_UnSelAll, "Unselect All")                                                              \
  TEXT(DM_Btn_ClearFail, "Clear Failed")                                                             \
  TEXT(DM_Btn_DownloadGT, "Download Gateway Table")                                                  \
  TEXT(DM_Btn_DownloadRT, "Download Room Table")                                                     \
  TEXT(DM_Btn_DownloadDSNL, "Download DS Name List")                                                 \
  TEXT(DM_Btn_DownloadIMNL, "Download IM Name List")                                                 \
  TEXT(DM_Btn_DownloadVideoRes, "Download Video Resource")                                           \
  TEXT(DM_Btn_DownloadIMMapGU, "Downlaod IM Map Gard Unit")                                          \
  TEXT(DM_Btn_DownloadModify, "Download Modified")                                                   \
  TEXT(DM_Btn_BatchIPConfiguration, "Batch IP configuration")                                        \
  TEXT(DM_Btn_UnSelect, "Unselect")                                                                  \
  TEXT(DM_Btn_DownloadAllRes, "Download All Resrouces")                                              \
  TEXT(DM_Btn_AddToConfig, "Add to configuration")                                                   \
  TEXT(DM_Btn_ResetToFactory, "Reset to factory")                                                    \
  TEXT(DM_Btn_DownloadSipCfg, "Download SIP Configuration")                                          \
  TEXT(DM_LABEL_Filter, "Filter")                                                                    \
  TEXT(DM_Btn_ExportResults, "Export results")                                                       \
  TEXT(DM_Btn_ExportDSNameList, "Export DS Name List")                                               \
  TEXT(DM_Btn_ExportIMNameList, "Export IM Name List")                                               \
  TEXT(DM_Btn_SaveValues, "Save values")                                                             \
  TEXT(DM_Btn_LoadValues, "Load values")                                                             \
  TEXT(DM_LABEL_ValueFile, "Parameter Value File")                                                   \
  TEXT(DM_ERR_ValueFileDevType, "The value file is for another device type:")                        \
  TEXT(DM_ERR_NoViewRows, "The device view has no rows to transfer!")                                \
  TEXT(DM_ERR_NoDevTypeProperty, "The device definition has no device type (property 2)!")           \
  TEXT(DM_ERR_NoDataType, "No data type! Item:")                                                     \
  TEXT(DM_ERR_InvalidValue, "Invalid value! Item:")                                                  \
  TEXT(DM_TIP_DeviceRefused, "Refused by the device, code %d")

namespace kvz {

// The DM_* texts in their declared order.
const std::vector<TLangTextDef>& DMTextDefs();

}  // namespace kvz
