// The identifiers of the property page's dialog (module/ZelvoWavWriter.rc) and its controls.
#pragma once

#define IDD_WAVWRITER_PAGE 100

#define IDC_PAGE_FILE 1001
#define IDC_PAGE_BROWSE 1002
#define IDC_PAGE_START 1003
#define IDC_PAGE_STOP 1004
#define IDC_PAGE_LARGE_FILE 1005
#define IDC_PAGE_HEADER 1006
#define IDC_PAGE_STATUS 1007
