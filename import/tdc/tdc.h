// intdc: a TDC picture source converted into an operator-station drawing.
#pragma once

struct ValueNode;

void intdc(ValueNode* values, char terminator);
void tdc_register_commands();
