// The magnetometer fits of the compass calibration: a plane (levelling), an ellipse (the
// stable direct least-squares method of Halir and Flusser), and general, axis-aligned
// and spherical quadrics, each turned into a hard-iron offset, soft-iron scale factors and
// an axis matrix. Free functions without state, safe on any thread.
//
// Point sets have one point per row (n x 3 or n x 2). 3 x 3 matrices in the output
// records are stored column by column (element (i, j) at i + 3 j) unless said otherwise.
// Nothing reports failure: degenerate input (too few points, collinear points, a
// hyperbola, a zero radius) gives infinite or non-number results, which the caller
// detects on the scales.
#pragma once

#include <Eigen/Dense>

#include <cstdint>

namespace tessaro {

// The levelling rotation R turns the plane's normal n onto +z; g is the centroid.
struct PlaneFit {
    Eigen::Matrix3d rotation;
    Eigen::Vector3d normal;
    Eigen::Vector3d centroid;
};

// a x^2 + b xy + c y^2 + d x + e y + f = 0, in an arbitrary common scale.
struct Conic {
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// Semi-axis a1 along the angle theta (radians), a2 across it, centre (x0, y0).
struct EllipseParams {
    double a1 = 0, a2 = 0, x0 = 0, y0 = 0, theta = 0;
};

// A x^2 + B y^2 + C z^2 + 2D xy + 2E xz + 2F yz + 2G x + 2H y + 2I z = 1.
struct Quadric {
    double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, G = 0, H = 0, I = 0;
};

// Radii, centre, and the axis matrix (column k the unit direction of radius k).
struct EllipsoidParams {
    double radius[3] = {0, 0, 0};
    double centre[3] = {0, 0, 0};
    Eigen::Matrix3d axes = Eigen::Matrix3d::Identity();
};

// Offset and scale per axis, in the order offset x, scale x, offset y, scale y, offset z,
// scale z. An offset is the negated centre of the fitted figure, so reading + offset is
// centred; the scale of an axis applies along the matching column of the axis matrix.
struct AxisCorrection {
    double offsetX = 0, scaleX = 1, offsetY = 0, scaleY = 1, offsetZ = 0, scaleZ = 1;
};
static_assert(sizeof(AxisCorrection) == 48);

PlaneFit FitPlane(const Eigen::MatrixXd& points, double tolerance);
// Moves each of the first count points horizontally about centre so that it keeps its
// distance to the centre at height h, and sets its z to h. A point within 0.1 of the
// vertical through the centre only gets its z. Returns how many points failed the
// 0.1 consistency check; those are left as they were.
int ProjectToLevel(Eigen::MatrixXd& points, int count, const Eigen::Vector3d& centre, double h);
// The point where the line through l0 and l1 meets the plane through the three columns.
Eigen::Vector3d IntersectLinePlane(const Eigen::Matrix3d& planePoints, const Eigen::Vector3d& l0,
                                   const Eigen::Vector3d& l1);

Conic FitEllipse(const Eigen::MatrixXd& points);
EllipseParams EllipseFromConic(const Conic& conic);

// Levels the points about centre and projects them onto the level plane, in place;
// gives the level height and the levelling rotation.
void LevelAndProject(double* x, double* y, double* z, int n, const Eigen::Vector3d& centre,
                     double* height, Eigen::Matrix3d* rotation);

// The ellipse corrections. axisMatrix receives N = Rz(theta) P row by row (P the levelling
// rotation used, the identity when there is none); the scales are (1, a1 / a2, 1).
void FitEllipse2D(const double* x, const double* y, int n, AxisCorrection* out, double axisMatrix[9]);
void FitLevelledEllipse(const double* x, const double* y, int n, const Eigen::Vector3d& centre,
                        const Eigen::Matrix3d& levelling, AxisCorrection* out, double axisMatrix[9]);
void FitProjectedEllipse(const double* x, const double* y, const double* z, int n,
                         const Eigen::Vector3d& centre, AxisCorrection* out, double axisMatrix[9]);
// With project set, the centre is moved along the plane's normal onto the parallel plane
// through centre; otherwise it is the ellipse centre in the plane of the points.
void FitPlaneEllipse(const double* x, const double* y, const double* z, int n,
                     const Eigen::Vector3d& centre, AxisCorrection* out, double axisMatrix[9],
                     bool project);

enum EllipsoidFitType : int { kFitGeneralEllipsoid = 0, kFitAxisAligned = 1, kFitSphere = 2 };
// Offsets are the negated centre, scales (r2 / r0, r2 / r1, 1), axisMatrix column by
// column. An undefined fit type leaves out and axisMatrix as they were and answers false.
bool FitEllipsoid(int fitType, const double* x, const double* y, const double* z, int n,
                  AxisCorrection* out, double axisMatrix[9]);

Quadric FitGeneralEllipsoid(const Eigen::MatrixXd& points);
Quadric FitAxisAlignedEllipsoid(const Eigen::MatrixXd& points);
Quadric FitSphere(const Eigen::MatrixXd& points);
EllipsoidParams EllipsoidFromQuadric(const Quadric& q);
EllipsoidParams EllipsoidFromAxisAligned(const Quadric& q);

}  // namespace tessaro
