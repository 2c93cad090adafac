// Ids of the Windows program's resources and of the main dialog's controls,
// in the one header that the resource script, the code of both front ends and
// the end-to-end tests' driver include (the tests' scripts read it too). Plain
// defines, since the resource compiler reads no C++.
#pragma once

#define IDD_MAIN 100
#define IDI_MAIN 200
#define IDS_DISCLAIMER 300

#define IDC_FIND 10
#define IDC_REPLACE 11
#define IDC_PATH 12
#define IDC_MASK 13
#define IDC_CASESENSITIVE 20
#define IDC_SUBDIR 21
#define IDC_BROWSE 30
#define IDC_NOTICE 101
