kvz_add_fuzz(firmware_package ${CMAKE_CURRENT_LIST_DIR}/FirmwarePackageFuzz.cpp kvz_transfer)
kvz_add_fuzz(retry_list ${CMAKE_CURRENT_LIST_DIR}/RetryListFuzz.cpp kvz_transfer)
