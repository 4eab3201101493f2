// Values as text: printf's "%g".
#pragma once

#include <string>

namespace vs {

// Appends the value as printf's "%g" writes it.
void AppendValueText(float value, std::string& out);

}  // namespace vs
