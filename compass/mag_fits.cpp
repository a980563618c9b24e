/*
 * Turns magnetometer samples into an axis correction: offsets, scales and a nine-number axis
 * matrix. The ellipse fits copy the caller's arrays into a matrix, turn the best plane level where
 * a third coordinate is given, fit a conic to x and y, convert it to semi-axes, centre and angle,
 * and hand those to one shared writer. The ellipsoid fits instead solve a least-squares quadric
 * and read centre, radii and axes from it. Nothing is kept between calls.
 */
#include "compass/mag_fits.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <Eigen/SVD>

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// Compared with the horizontal length of the unit normal; at or below it the plane counts as level
// and has no usable azimuth.
constexpr double kPlaneTolerance = 1e-7;
// Serves twice in ProjectToLevel: as the radius around the vertical where a point is not moved
// sideways, and as the largest accepted distance mismatch.
constexpr double kLevelCheck = 0.1;

// A zero or negative n gives a matrix without rows, and the arrays are not read.
Eigen::MatrixXd PointsOf(const double* x, const double* y, const double* z, int n) {
    Eigen::MatrixXd p(n > 0 ? n : 0, 3);
    for (int i = 0; i < n; ++i) p.row(i) << x[i], y[i], z[i];
    return p;
}

Eigen::MatrixXd PointsOf(const double* x, const double* y, int n) {
    Eigen::MatrixXd p(n > 0 ? n : 0, 2);
    for (int i = 0; i < n; ++i) p.row(i) << x[i], y[i];
    return p;
}

// Every row p becomes c + R (p - c).
void TurnAbout(Eigen::MatrixXd& points, const Eigen::Vector3d& c, const Eigen::Matrix3d& r) {
    for (Eigen::Index i = 0; i < points.rows(); ++i) {
        const Eigen::Vector3d p = points.row(i).transpose();
        points.row(i) = (c + r * (p - c)).transpose();
    }
}

// Turns by minus theta, so a direction at angle theta lands on +x: for 90 degrees, (0, 1, 0)
// becomes (1, 0, 0).
Eigen::Matrix3d RotationZ(double theta) {
    Eigen::Matrix3d rz;
    rz << std::cos(theta), std::sin(theta), 0, -std::sin(theta), std::cos(theta), 0, 0, 0, 1;
    return rz;
}

// The result of every ellipse correction: offsets, scales (1, a1 / a2, 1) and the nine
// numbers of Rz(theta) P read row by row.
void EllipseCorrection(const EllipseParams& e, double offsetX, double offsetY, double offsetZ,
                       const Eigen::Matrix3d& levelling, AxisCorrection* out, double axisMatrix[9]) {
    out->offsetX = offsetX;
    out->offsetY = offsetY;
    out->offsetZ = offsetZ;
    out->scaleX = 1;
    // Stretches the a2 axis to the length of a1, which makes the ellipse a circle: a1 = 5 and a2 =
    // 2 give 2.5.
    out->scaleY = e.a1 / e.a2;
    out->scaleZ = 1;
    // Levelling has to act first, because theta was measured in the levelled plane.
    const Eigen::Matrix3d n = RotationZ(e.theta) * levelling;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) axisMatrix[r * 3 + c] = n(r, c);
}

EllipseParams EllipseOf(const Eigen::MatrixXd& xy) { return EllipseFromConic(FitEllipse(xy)); }

// Solves (D^T D) v = D^T 1 by LU with full pivoting.
Eigen::VectorXd SolveNormalEquations(const Eigen::MatrixXd& d) {
    // The right side is all ones because the quadrics are written as "... = 1". A surface through
    // the origin has no such form, since its left side is 0 there.
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(d.rows());
    return (d.transpose() * d).fullPivLu().solve(d.transpose() * ones);
}

}  // namespace

// The normal is the direction in which the centred points spread least. The rotation is built in
// two turns: about z until the normal lies in the x-z plane, then about y until it points along
// +z. With fewer than three points the normal is a non-number, and so are entries of the rotation.
PlaneFit FitPlane(const Eigen::MatrixXd& points, double tolerance) {
    PlaneFit fit;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    fit.centroid = points.rows() > 0 ? Eigen::Vector3d(points.colwise().mean().transpose())
                                     : Eigen::Vector3d(nan, nan, nan);
    Eigen::Vector3d n(nan, nan, nan);
    if (points.rows() >= 3) {
        const Eigen::MatrixXd centred = points.rowwise() - fit.centroid.transpose();
        Eigen::JacobiSVD<Eigen::MatrixXd> svd(centred, Eigen::ComputeThinU | Eigen::ComputeThinV);
        // Singular values come in descending order, so the last column belongs to the smallest
        // spread.
        n = svd.matrixV().col(2);
    }
    const double length = n.norm();
    const double k = std::sqrt(n.x() * n.x() + n.y() * n.y());
    const double cosT = n.z() / length, sinT = k / length;
    double cosA = 1, sinA = 0;
    // For the normal (0.6, 0, 0.8), k is 0.6, cosA 1 and sinA 0; the tilt with cosT 0.8 and sinT
    // 0.6 then gives (0, 0, 1). A vertical normal skips the division by a k near zero.
    if (k > tolerance) {
        cosA = n.x() / k;
        sinA = n.y() / k;
    }
    Eigen::Matrix3d rz, ry;
    rz << cosA, sinA, 0, -sinA, cosA, 0, 0, 0, 1;
    ry << cosT, 0, -sinT, 0, 1, 0, sinT, 0, cosT;
    fit.rotation = ry * rz;
    fit.normal = n;
    return fit;
}

int ProjectToLevel(Eigen::MatrixXd& points, int count, const Eigen::Vector3d& c, double h) {
    int failed = 0;
    if (count > points.rows()) count = int(points.rows());
    for (int i = 0; i < count; ++i) {
        const double x = points(i, 0), y = points(i, 1), z = points(i, 2);
        const double d = std::sqrt((x - c.x()) * (x - c.x()) + (y - c.y()) * (y - c.y()) + (z - c.z()) * (z - c.z()));
        // The horizontal radius left at height h on the sphere of radius d about c. With c at the
        // origin, (3, 4, 0) and h = 3 give d = 5 and rho = 4, so the point moves to (2.4, 3.2, 3).
        // If h is further from c than d, rho is a non-number.
        const double rho = std::sqrt(d * d - (h - c.z()) * (h - c.z()));
        const double l = std::sqrt((x - c.x()) * (x - c.x()) + (y - c.y()) * (y - c.y()));
        double nx = x, ny = y;
        if (l > kLevelCheck) {
            nx = c.x() + (x - c.x()) * rho / l;
            ny = c.y() + (y - c.y()) * rho / l;
        }
        // A point moved sideways meets both distances up to rounding, so this check matters for
        // points near the vertical: (0.05, 0, 5) with h = 3 needs rho near 4 but has 0.05, and
        // fails.
        const double d2 =
            std::sqrt((nx - c.x()) * (nx - c.x()) + (ny - c.y()) * (ny - c.y()) + (h - c.z()) * (h - c.z()));
        const double l2 = std::sqrt((nx - c.x()) * (nx - c.x()) + (ny - c.y()) * (ny - c.y()));
        // A comparison with a non-number passes, as the check is written as "fails when
        // the difference exceeds 0.1".
        if (std::fabs(d2 - d) > kLevelCheck || std::fabs(l2 - rho) > kLevelCheck) {
            ++failed;
            continue;
        }
        points(i, 0) = nx;
        points(i, 1) = ny;
        points(i, 2) = h;
    }
    return failed;
}

Eigen::Vector3d IntersectLinePlane(const Eigen::Matrix3d& p, const Eigen::Vector3d& l0,
                                   const Eigen::Vector3d& l1) {
    Eigen::Matrix4d m1, m2;
    for (int k = 0; k < 3; ++k) {
        m1.col(k) << 1, p.col(k);
        m2.col(k) << 1, p.col(k);
    }
    m1.col(3) << 1, l0;
    m2.col(3) << 0, l1 - l0;
    // The determinant with the line's point at l0 + t (l1 - l0) is det(m1) + t det(m2), and it is
    // zero when that point lies in the plane. A line parallel to the plane makes det(m2) zero and
    // t unusable.
    const double t = -m1.determinant() / m2.determinant();
    return l0 + t * (l1 - l0);
}

Conic FitEllipse(const Eigen::MatrixXd& points) {
    const Eigen::Index n = points.rows();
    Eigen::MatrixXd d1(n, 3), d2(n, 3);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double x = points(i, 0), y = points(i, 1);
        d1.row(i) << x * x, x * y, y * y;
        d2.row(i) << x, y, 1;
    }
    const Eigen::Matrix3d s1 = d1.transpose() * d1;
    const Eigen::Matrix3d s2 = d1.transpose() * d2;
    const Eigen::Matrix3d s3 = d2.transpose() * d2;
    // Gives the best d, e, f for any a, b, c, which reduces the six unknowns to a 3 x 3
    // eigenproblem. Collinear points make s3 singular.
    const Eigen::Matrix3d t = -s3.inverse() * s2.transpose();
    const Eigen::Matrix3d m = s1 + s2 * t;
    Eigen::Matrix3d mc;
    // These rows are m multiplied by the inverse of the matrix that expresses the constraint 4 a c
    // - b^2.
    mc.row(0) = m.row(2) / 2;
    mc.row(1) = -m.row(1);
    mc.row(2) = m.row(0) / 2;
    Eigen::EigenSolver<Eigen::Matrix3d> solver(mc, true);
    const Eigen::Matrix3d vectors = solver.eigenvectors().real();
    auto cond = [&](int k) {
        return 4 * vectors(0, k) * vectors(2, k) - vectors(1, k) * vectors(1, k);
    };
    // The ellipse is the one eigenvector with 4 a c - b^2 > 0. When none qualifies the
    // points describe no ellipse (a hyperbola or a degenerate set): no conic.
    int column = -1;
    for (int k : {1, 2, 0}) {
        if (cond(k) > 0) {
            column = k;
            break;
        }
    }
    if (column < 0) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan, nan, nan, nan};
    }
    const Eigen::Vector3d abc = vectors.col(column);
    const Eigen::Vector3d def = t * abc;
    return {abc(0), abc(1), abc(2), def(0), def(1), def(2)};
}

// The common scale of the conic, its sign included, cancels in every result, so the eigenvector
// from FitEllipse needs no normalising.
EllipseParams EllipseFromConic(const Conic& k) {
    Eigen::Matrix3d q;
    q << k.f, k.d / 2, k.e / 2, k.d / 2, k.a, k.b / 2, k.e / 2, k.b / 2, k.c;
    Eigen::Matrix2d q2;
    q2 << k.a, k.b / 2, k.b / 2, k.c;
    Eigen::EigenSolver<Eigen::Matrix2d> solver(q2, false);
    const double l1 = solver.eigenvalues()(0).real(), l2 = solver.eigenvalues()(1).real();
    double lambdaA = l1, lambdaC = l2;
    // Pairs a1 with the eigenvalue nearer to k.a. Hence a1 is the semi-axis closer to x, not
    // necessarily the longer one.
    if (!(std::fabs(l1 - k.c) >= std::fabs(l1 - k.a))) {
        lambdaA = l2;
        lambdaC = l1;
    }
    const double detQ = q.determinant(), detQ2 = q2.determinant();
    EllipseParams e;
    // For x^2 / 25 + y^2 / 4 = 1, detQ is -0.01, detQ2 0.01 and lambdaA 0.04, so a1 is 5.
    e.a1 = std::sqrt(-detQ / (detQ2 * lambdaA));
    e.a2 = std::sqrt(-detQ / (detQ2 * lambdaC));
    // The centre is the point where both partial derivatives of the conic vanish; w is the
    // determinant of that 2 x 2 system.
    const double w = 4 * k.a * k.c - k.b * k.b;
    e.x0 = (k.b * k.e - 2 * k.c * k.d) / w;
    e.y0 = (k.b * k.d - 2 * k.a * k.e) / w;
    // A circle (a = c, b = 0) has no angle: 0.
    e.theta = (k.b == 0 && k.a == k.c) ? 0.0 : 0.5 * std::atan(k.b / (k.a - k.c));
    return e;
}

void LevelAndProject(double* x, double* y, double* z, int n, const Eigen::Vector3d& c, double* height,
                     Eigen::Matrix3d* rotation) {
    Eigen::MatrixXd p = PointsOf(x, y, z, n);
    const Eigen::Matrix3d r = FitPlane(p, kPlaneTolerance).rotation;
    TurnAbout(p, c, r);
    // The second plane fit supplies only the mean height of the turned points.
    const double h = FitPlane(p, kPlaneTolerance).centroid.z();
    ProjectToLevel(p, n, c, h);
    for (int i = 0; i < n; ++i) {
        x[i] = p(i, 0);
        y[i] = p(i, 1);
        z[i] = p(i, 2);
    }
    // Either result pointer may be null when the caller does not need it.
    if (height) *height = h;
    if (rotation) *rotation = r;
}

void FitEllipse2D(const double* x, const double* y, int n, AxisCorrection* out, double axisMatrix[9]) {
    const EllipseParams e = EllipseOf(PointsOf(x, y, n));
    EllipseCorrection(e, -e.x0, -e.y0, 0, Eigen::Matrix3d::Identity(), out, axisMatrix);
}

// Expects x and y already levelled, with levelling being the rotation that was used, such as the
// one LevelAndProject returns for the same centre.
void FitLevelledEllipse(const double* x, const double* y, int n, const Eigen::Vector3d& c,
                        const Eigen::Matrix3d& levelling, AxisCorrection* out, double axisMatrix[9]) {
    const EllipseParams e = EllipseOf(PointsOf(x, y, n));
    EllipseCorrection(e, -e.x0, -e.y0, -c.z(), levelling, out, axisMatrix);
}

// Takes the same steps as LevelAndProject followed by FitLevelledEllipse, but works on a copy and
// leaves the caller's arrays alone.
void FitProjectedEllipse(const double* x, const double* y, const double* z, int n, const Eigen::Vector3d& c,
                         AxisCorrection* out, double axisMatrix[9]) {
    Eigen::MatrixXd p = PointsOf(x, y, z, n);
    const Eigen::Matrix3d r = FitPlane(p, kPlaneTolerance).rotation;
    TurnAbout(p, c, r);
    const double h = FitPlane(p, kPlaneTolerance).centroid.z();
    ProjectToLevel(p, n, c, h);
    const EllipseParams e = EllipseOf(p.leftCols(2));
    EllipseCorrection(e, -e.x0, -e.y0, -c.z(), r, out, axisMatrix);
}

void FitPlaneEllipse(const double* x, const double* y, const double* z, int n, const Eigen::Vector3d& c,
                     AxisCorrection* out, double axisMatrix[9], bool project) {
    Eigen::MatrixXd p = PointsOf(x, y, z, n);
    p.rowwise() -= c.transpose();
    const PlaneFit plane = FitPlane(p, kPlaneTolerance);
    p.rowwise() -= plane.centroid.transpose();
    for (Eigen::Index i = 0; i < p.rows(); ++i) p.row(i) = (plane.rotation * p.row(i).transpose()).transpose();
    const EllipseParams e = EllipseOf(p.leftCols(2));
    // The transpose undoes the rotation. Plane coordinates have their origin at the centroid, so
    // the ellipse centre has z = 0 there.
    Eigen::Vector3d centre = plane.rotation.transpose() * Eigen::Vector3d(e.x0, e.y0, 0) + plane.centroid;
    if (project) {
        Eigen::Matrix3d through;
        // The points were shifted by c, so the zero vector stands for c itself; the other two
        // points lie along the plane's own directions.
        through.col(0) = Eigen::Vector3d::Zero();
        through.col(1) = plane.rotation.transpose() * Eigen::Vector3d::UnitX();
        through.col(2) = plane.rotation.transpose() * Eigen::Vector3d::UnitY();
        centre = IntersectLinePlane(through, centre, centre + plane.normal);
    }
    // Adding c undoes the shift made at the start.
    const Eigen::Vector3d offset = -(centre + c);
    EllipseCorrection(e, offset.x(), offset.y(), offset.z(), plane.rotation, out, axisMatrix);
}

bool FitEllipsoid(int fitType, const double* x, const double* y, const double* z, int n, AxisCorrection* out,
                  double axisMatrix[9]) {
    const Eigen::MatrixXd p = PointsOf(x, y, z, n);
    EllipsoidParams e;
    switch (fitType) {
    case kFitGeneralEllipsoid: e = EllipsoidFromQuadric(FitGeneralEllipsoid(p)); break;
    case kFitAxisAligned: e = EllipsoidFromAxisAligned(FitAxisAlignedEllipsoid(p)); break;
    case kFitSphere: e = EllipsoidFromAxisAligned(FitSphere(p)); break;
    default: return false;
    }
    out->offsetX = -e.centre[0];
    out->offsetY = -e.centre[1];
    out->offsetZ = -e.centre[2];
    // Brings the other two axes to the length of the third: radii 40, 50, 60 give scales 1.5, 1.2,
    // 1.
    out->scaleX = e.radius[2] / e.radius[0];
    out->scaleY = e.radius[2] / e.radius[1];
    out->scaleZ = 1;
    for (int i = 0; i < 9; ++i) axisMatrix[i] = e.axes.data()[i];  // column by column
    return true;
}

// The doubled columns match the factors in Quadric, so the solution is copied without rescaling.
// Nine unknowns need at least nine points in general position.
Quadric FitGeneralEllipsoid(const Eigen::MatrixXd& p) {
    Eigen::MatrixXd d(p.rows(), 9);
    for (Eigen::Index i = 0; i < p.rows(); ++i) {
        const double x = p(i, 0), y = p(i, 1), z = p(i, 2);
        d.row(i) << x * x, y * y, z * z, 2 * x * y, 2 * x * z, 2 * y * z, 2 * x, 2 * y, 2 * z;
    }
    const Eigen::VectorXd v = SolveNormalEquations(d);
    return {v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8)};
}

Quadric FitAxisAlignedEllipsoid(const Eigen::MatrixXd& p) {
    Eigen::MatrixXd d(p.rows(), 6);
    for (Eigen::Index i = 0; i < p.rows(); ++i) {
        const double x = p(i, 0), y = p(i, 1), z = p(i, 2);
        d.row(i) << x * x, y * y, z * z, 2 * x, 2 * y, 2 * z;
    }
    const Eigen::VectorXd v = SolveNormalEquations(d);
    return {v(0), v(1), v(2), 0, 0, 0, v(3), v(4), v(5)};
}

// One shared coefficient for the three squares forces equal radii, so FitEllipsoid gets scales of
// 1.
Quadric FitSphere(const Eigen::MatrixXd& p) {
    Eigen::MatrixXd d(p.rows(), 4);
    for (Eigen::Index i = 0; i < p.rows(); ++i) {
        const double x = p(i, 0), y = p(i, 1), z = p(i, 2);
        d.row(i) << x * x + y * y + z * z, 2 * x, 2 * y, 2 * z;
    }
    const Eigen::VectorXd v = SolveNormalEquations(d);
    return {v(0), v(0), v(0), 0, 0, 0, v(1), v(2), v(3)};
}

EllipsoidParams EllipsoidFromQuadric(const Quadric& k) {
    Eigen::Matrix4d q;
    q << k.A, k.D, k.E, k.G, k.D, k.B, k.F, k.H, k.E, k.F, k.C, k.I, k.G, k.H, k.I, -1;
    const Eigen::Matrix3d q3 = q.topLeftCorner<3, 3>();
    const Eigen::Vector3d c = (-q3).fullPivLu().solve(Eigen::Vector3d(k.G, k.H, k.I));
    Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
    // With the centre in the last row, t q t^T is the quadric seen from its centre, where the
    // linear terms vanish.
    t.row(3) << c.x(), c.y(), c.z(), 1;
    const Eigen::Matrix4d qt = t * q * t.transpose();
    const Eigen::Matrix3d m = qt.topLeftCorner<3, 3>() / -qt(3, 3);
    Eigen::EigenSolver<Eigen::Matrix3d> solver(m, true);
    EllipsoidParams e;
    for (int i = 0; i < 3; ++i) {
        // Each eigenvalue is 1 / r^2, so 0.0004 gives 50; a negative one gives a non-number. The
        // index also ties the radius to its column in axes.
        e.radius[i] = std::sqrt(1.0 / solver.eigenvalues()(i).real());
        e.centre[i] = c(i);
    }
    e.axes = solver.eigenvectors().real();
    return e;
}

// Completes the square on each axis. For centre (3, 0, 0) and radius 5, A is 1/16 and G is -3/16,
// so d is 25/16 and the radius sqrt(25).
EllipsoidParams EllipsoidFromAxisAligned(const Quadric& k) {
    EllipsoidParams e;
    e.centre[0] = -k.G / k.A;
    e.centre[1] = -k.H / k.B;
    e.centre[2] = -k.I / k.C;
    const double d = k.G * k.G / k.A + k.H * k.H / k.B + k.I * k.I / k.C + 1;
    e.radius[0] = std::sqrt(d / k.A);
    e.radius[1] = std::sqrt(d / k.B);
    e.radius[2] = std::sqrt(d / k.C);
    e.axes = Eigen::Matrix3d::Identity();
    return e;
}

}  // namespace tessaro
