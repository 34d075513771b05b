// Shock reflection over a wedge in the pseudo-steady frame of the
// reflection point (a moving shock of Mach number ms meets a wedge of angle
// tw): the gas at rest streams in at ms / cos(tw) and meets the incident
// shock at 90 - tw. Two-shock theory: the reflected shock turns the flow back
// parallel to the wall. Three-shock theory in the frame of the triple point,
// whose path leaves the apex at chi to the wall: inflow ms / cos(tw + chi),
// incident shock at 90 - tw - chi, a straight stem perpendicular to the wall
// (90 - chi to the inflow); equal pressures and parallel flows behind the
// reflected shock and the stem fix chi. The stem's foot runs along the wall
// at ms cos(chi) / cos(tw + chi), so the wall pressure behind it is that of a
// normal shock of this Mach number. Pressures in units of the gas at rest;
// angles in degrees.
#pragma once

#include <limits>

namespace qelta::testing {

// Pressure ratio across a normal shock of Mach number m.
double normal_shock_pressure(double g, double m);

struct RegularReflection {
    bool exists = false;
    double p_wall = std::numeric_limits<double>::quiet_NaN();
    double reflected = std::numeric_limits<double>::quiet_NaN();  // reflected shock's angle to the wall
    // The wall behind the reflection point that no signal from behind has
    // reached, where the two-shock state holds, per unit of the point's path
    // from the apex: c2 (m2 - 1) / m0, m2 the Mach number behind the
    // reflected shock in the point's frame (0 at the sonic criterion).
    double uniform = std::numeric_limits<double>::quiet_NaN();
};
RegularReflection two_shock(double g, double ms, double tw);

struct MachReflectionTheory {
    bool exists = false;
    double chi = std::numeric_limits<double>::quiet_NaN();     // triple-point path to the wall
    double p_foot = std::numeric_limits<double>::quiet_NaN();  // wall pressure behind the stem's foot
};
MachReflectionTheory three_shock(double g, double ms, double tw);

}  // namespace qelta::testing
