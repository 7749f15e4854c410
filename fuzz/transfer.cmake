kvz_add_fuzz(firmware_package ${CMAKE_CURRENT_LIST_DIR}/FirmwarePackageFuzz.cpp kvz_transfer)
