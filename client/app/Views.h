#pragma once
// The views of the main window's upper panes and the location filter window.

#include "LocationFilterWindow.h"
#include "MembersView.h"
#include "ProductsView.h"
#include "RecordSort.h"
#include "ViewSupport.h"
