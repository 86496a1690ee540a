#include "vcl/widgetset.h"

namespace vcl {

TWidgetSet* WidgetSet = nullptr;

}  // namespace vcl
