// Ids of the Windows program's resources, shared by the resource script and the code.
#pragma once

#define IDD_MAIN 100
#define IDI_MAIN 200
#define IDS_DISCLAIMER 300
