#pragma once

// Draws the battery or mains bitmap from the shell's library at the top right.
void draw_battery_indicator();
