/*
 * Checks the geometric fits against shapes whose parameters are known beforehand. Points are
 * generated from a chosen centre, radii and rotation, passed through a fit, and the result is
 * compared with those choices. The ellipsoid and plane-ellipse fits return a correction, with
 * offsets that are the negated centre and scales relative to one axis. Eigenvectors may come back
 * in any order and with either sign, so several checks compare sizes or angles in a way that
 * ignores both.
 */
#include "compass/mag_fits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace tessaro {
namespace {

// Angles are in radians. A vector is rolled about x first, then pitched about y, then turned about
// z. The columns of the result are the turned axes, which the tests use as the true directions.
Eigen::Matrix3d Turn(double yaw, double pitch, double roll) {
    return (Eigen::AngleAxisd(yaw, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(pitch, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(roll, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// Separate arrays, because the fits take one pointer per coordinate.
struct Cloud {
    std::vector<double> x, y, z;
};

// Points on an ellipsoid centre + V diag(r) u, u on the unit sphere, with a little noise.
Cloud EllipsoidPoints(const Eigen::Vector3d& centre, const Eigen::Vector3d& radii, const Eigen::Matrix3d& v,
                      double noise, int n = 2000) {
    // A fixed seed gives the same points on each run, so the tolerances do not fail by chance.
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, 1);
    Cloud c;
    for (int i = 0; i < n; ++i) {
        // Three normal values scaled to length 1 are spread evenly over the sphere, with no
        // crowding at the poles.
        Eigen::Vector3d u(gauss(random), gauss(random), gauss(random));
        u.normalize();
        const Eigen::Vector3d p = centre + v * radii.asDiagonal() * u;
        c.x.push_back(p.x() + noise * gauss(random));
        c.y.push_back(p.y() + noise * gauss(random));
        c.z.push_back(p.z() + noise * gauss(random));
    }
    return c;
}

TEST(FitEllipsoid, RecoversOffsetsScalesAndAxes) {
    // Three different radii make the axes unique. With two equal radii any pair of directions in
    // their plane would fit.
    const Eigen::Vector3d centre(120, -80, 35), radii(520, 430, 480);
    const Eigen::Matrix3d v = Turn(0.5, 0.2, -0.3);
    const Cloud c = EllipsoidPoints(centre, radii, v, 0.5);
    AxisCorrection out;
    double axes[9];
    ASSERT_TRUE(FitEllipsoid(kFitGeneralEllipsoid, c.x.data(), c.y.data(), c.z.data(), int(c.x.size()), &out, axes));
    // The offset is what must be added to a reading to centre it, hence the sign opposite to the
    // centre.
    EXPECT_NEAR(out.offsetX, -120, 0.5);
    EXPECT_NEAR(out.offsetY, 80, 0.5);
    EXPECT_NEAR(out.offsetZ, -35, 0.5);
    // The radii come in the solver's order; each fitted axis matches one true axis.
    const Eigen::Map<const Eigen::Matrix3d> fitted(axes);
    const double scales[3] = {out.scaleX, out.scaleY, out.scaleZ};
    std::vector<double> fittedRadii(3);
    // For each fitted axis, finds the true axis it is most nearly parallel to and notes that
    // axis's radius, which gives the radii in the fit's own order.
    for (int k = 0; k < 3; ++k) {
        int best = 0;
        double bestDot = 0;
        for (int j = 0; j < 3; ++j) {
            // The absolute value is needed because an axis and its opposite describe the same
            // ellipsoid.
            const double dot = std::fabs(fitted.col(k).dot(v.col(j)));
            if (dot > bestDot) bestDot = dot, best = j;
        }
        EXPECT_NEAR(bestDot, 1, 1e-3) << "axis " << k;
        fittedRadii[k] = radii(best);
    }
    // Each scale stretches its axis to the length of the third. If the third radius is 480, the
    // axis of 520 gets 480 / 520, about 0.923.
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(scales[k], fittedRadii[2] / fittedRadii[k], 2e-3) << k;
    EXPECT_EQ(out.scaleZ, 1);
}

TEST(FitEllipsoid, AxisAlignedAndSphere) {
    const Cloud sphere = EllipsoidPoints({10, 20, -30}, {300, 300, 300}, Eigen::Matrix3d::Identity(), 0);
    AxisCorrection out;
    double axes[9];
    ASSERT_TRUE(FitEllipsoid(kFitSphere, sphere.x.data(), sphere.y.data(), sphere.z.data(), 2000, &out, axes));
    EXPECT_NEAR(out.scaleX, 1, 1e-9);
    EXPECT_NEAR(out.scaleY, 1, 1e-9);
    EXPECT_NEAR(out.offsetZ, 30, 1e-6);
    // A sphere has no preferred directions, so the axes come back as exactly the identity.
    EXPECT_EQ(axes[0], 1);
    EXPECT_EQ(axes[1], 0);

    const Cloud aligned = EllipsoidPoints({0, 5, 0}, {200, 250, 400}, Eigen::Matrix3d::Identity(), 0);
    ASSERT_TRUE(FitEllipsoid(kFitAxisAligned, aligned.x.data(), aligned.y.data(), aligned.z.data(), 2000, &out, axes));
    // With z as the reference, x gets 400 / 200 = 2 and y gets 400 / 250 = 1.6.
    EXPECT_NEAR(out.scaleX, 2.0, 1e-6);
    EXPECT_NEAR(out.scaleY, 1.6, 1e-6);
    EXPECT_NEAR(out.offsetY, -5, 1e-6);

    // An unknown kind of fit is refused by the return value. Too few points are not: that call
    // still returns true, so a caller has to test the scales as well.
    EXPECT_FALSE(FitEllipsoid(3, aligned.x.data(), aligned.y.data(), aligned.z.data(), 2000, &out, axes));
    // Too few points: non-number scales (z keeps its fixed 1), no crash.
    ASSERT_TRUE(FitEllipsoid(kFitGeneralEllipsoid, aligned.x.data(), aligned.y.data(), aligned.z.data(), 2, &out, axes));
    EXPECT_TRUE(std::isnan(out.scaleX)) << out.scaleX;
    EXPECT_TRUE(std::isnan(out.scaleY)) << out.scaleY;
    EXPECT_EQ(out.scaleZ, 1.0);
}

TEST(FitEllipse, RecoversCentreAxesAndAngle) {
    const double a1 = 50, a2 = 30, x0 = 12, y0 = -7, theta = 0.4;
    Eigen::MatrixXd p(200, 2);
    for (int i = 0; i < 200; ++i) {
        const double t = 2 * std::numbers::pi * i / 200;
        // Works in the ellipse's own axes first; the next lines turn the point by theta and move
        // it to the centre.
        const double u = a1 * std::cos(t), v = a2 * std::sin(t);
        p(i, 0) = x0 + u * std::cos(theta) - v * std::sin(theta);
        p(i, 1) = y0 + u * std::sin(theta) + v * std::cos(theta);
    }
    const EllipseParams e = EllipseFromConic(FitEllipse(p));
    EXPECT_NEAR(e.x0, x0, 1e-6);
    EXPECT_NEAR(e.y0, y0, 1e-6);
    // The fit may name either axis first, so the two are sorted before comparing.
    EXPECT_NEAR(std::max(e.a1, e.a2), a1, 1e-6);
    EXPECT_NEAR(std::min(e.a1, e.a2), a2, 1e-6);
    // Swapping the axes changes the angle by a quarter turn, so 0.4 and 0.4 + pi / 2 describe the
    // same ellipse. The remainder removes such steps.
    EXPECT_NEAR(std::remainder(e.theta - theta, std::numbers::pi / 2), 0, 1e-6);

    // Collinear points describe no ellipse: whatever comes back, nothing breaks.
    Eigen::MatrixXd line(10, 2);
    for (int i = 0; i < 10; ++i) line.row(i) << i, 2 * i;
    EllipseFromConic(FitEllipse(line));
}

// The first three coefficients belong to the x squared, mixed and y squared terms, and the last is
// the constant.
TEST(EllipseFromConic, AnglesOfSymmetricCases) {
    // 4 x^2 + y^2 = 4: axis-aligned, theta 0.
    EXPECT_DOUBLE_EQ(EllipseFromConic({4, 0, 1, 0, 0, -4}).theta, 0);
    // a = c with b != 0: plus or minus pi / 4.
    EXPECT_NEAR(std::fabs(EllipseFromConic({2, 1, 2, 0, 0, -3}).theta), std::numbers::pi / 4,
                1e-12);
    // A circle: angle 0 and equal axes.
    const EllipseParams circle = EllipseFromConic({1, 0, 1, 0, 0, -9});
    // With equal squares and no mixed term the angle would be 0 / 0, so it has to be settled as
    // exactly 0. The constant -9 gives the radius 3.
    EXPECT_EQ(circle.theta, 0);
    EXPECT_NEAR(circle.a1, 3, 1e-12);
    EXPECT_NEAR(circle.a2, 3, 1e-12);
}

TEST(FitPlane, VerticalAndDownwardNormals) {
    Eigen::MatrixXd flat(4, 3);
    // The corners of a unit square at height 5.
    flat << 0, 0, 5, 1, 0, 5, 0, 1, 5, 1, 1, 5;
    const PlaneFit up = FitPlane(flat, 1e-7);
    // Either side of the plane is a valid normal, so only the size of z is checked.
    EXPECT_NEAR(std::fabs(up.normal.z()), 1, 1e-12);
    EXPECT_NEAR(up.centroid.z(), 5, 1e-12);
    // R turns the normal onto +z; with a downward normal it turns the set over.
    const Eigen::Vector3d turned = up.rotation * up.normal;
    EXPECT_NEAR(turned.z(), 1, 1e-12);
    // A normal pointing straight down is a special case, as no single turning axis follows from
    // it. The expected matrix is a half turn about y, which reverses x and z.
    if (up.normal.z() < 0) {
        EXPECT_NEAR(up.rotation(0, 0), -1, 1e-12);
        EXPECT_NEAR(up.rotation(2, 2), -1, 1e-12);
    } else {
        EXPECT_TRUE(up.rotation.isIdentity(1e-12));
    }

    Eigen::MatrixXd tilted(4, 3);
    const Eigen::Matrix3d r = Turn(0.3, 0.4, 0);
    // Points are stored as rows, so each is made a column for the rotation and then put back.
    for (int i = 0; i < 4; ++i) tilted.row(i) = (r * flat.row(i).transpose()).transpose();
    const PlaneFit fit = FitPlane(tilted, 1e-7);
    EXPECT_NEAR((fit.rotation * fit.normal).z(), 1, 1e-12);
    // The rotated z axis is the true normal of the tilted square.
    EXPECT_NEAR(std::fabs(fit.normal.dot(r.col(2))), 1, 1e-12);
}

TEST(ProjectToLevel, KeepsDistanceAndLeavesCentralPointsInPlace) {
    Eigen::MatrixXd p(3, 3);
    // The array is changed in place. The first point lies well away from the vertical through c,
    // the other two about 0.07 from it.
    p << 3, 4, 2, 0.05, 0.05, 0.02, 0.05, 0.05, 7;
    const Eigen::Vector3d c(0, 0, 0);
    // The third point cannot keep its distance at height 0 within 0.1: left as it was.
    EXPECT_EQ(ProjectToLevel(p, 3, c, 0), 1);
    // The distance from c was the root of 9 + 16 + 4 = 29. With the height gone, x and y must
    // stretch from 5 to about 5.39 to keep it.
    EXPECT_NEAR(std::hypot(p(0, 0), p(0, 1)), std::sqrt(29.0), 1e-12);
    EXPECT_EQ(p(0, 2), 0);
    EXPECT_EQ(p(1, 0), 0.05);  // within 0.1 of the vertical: only z changes
    EXPECT_EQ(p(1, 1), 0.05);
    EXPECT_EQ(p(1, 2), 0);
    // The height of 7 survives, which shows that this is the point counted by the return value of
    // 1.
    EXPECT_EQ(p(2, 2), 7);
}

TEST(FitPlaneEllipse, CentreInThePlaneOrOnTheParallelPlane) {
    // A circle of radius 100 about (5, 5, 20) in a plane tilted about x.
    const Eigen::Matrix3d r = Turn(0, 0, 0.3);
    std::vector<double> x, y, z;
    for (int i = 0; i < 100; ++i) {
        const double t = 2 * std::numbers::pi * i / 100;
        const Eigen::Vector3d p = Eigen::Vector3d(5, 5, 20) + r * Eigen::Vector3d(100 * std::cos(t), 100 * std::sin(t), 0);
        x.push_back(p.x()), y.push_back(p.y()), z.push_back(p.z());
    }
    AxisCorrection out;
    double axes[9];
    // With the last argument false the centre stays in the plane of the points, so the offsets are
    // simply the negated (5, 5, 20).
    FitPlaneEllipse(x.data(), y.data(), z.data(), 100, Eigen::Vector3d::Zero(), &out, axes, false);
    EXPECT_NEAR(out.offsetX, -5, 1e-6);
    EXPECT_NEAR(out.offsetY, -5, 1e-6);
    EXPECT_NEAR(out.offsetZ, -20, 1e-6);
    EXPECT_NEAR(out.scaleY, 1, 1e-6);
    // Projected along the normal onto the plane through the origin parallel to the points.
    FitPlaneEllipse(x.data(), y.data(), z.data(), 100, Eigen::Vector3d::Zero(), &out, axes, true);
    // Undoes the sign of the offsets to get the fitted centre back.
    const Eigen::Vector3d centre(-out.offsetX, -out.offsetY, -out.offsetZ);
    // A zero product with the unit normal places the centre on the plane through the origin.
    EXPECT_NEAR(centre.dot(r.col(2)), 0, 1e-6);
    // The shift between the two centres must run along the normal, so their cross product
    // vanishes. Its length is (5, 5, 20) times the normal, about 17.6.
    const Eigen::Vector3d along = Eigen::Vector3d(5, 5, 20) - centre;
    EXPECT_NEAR(along.cross(r.col(2)).norm(), 0, 1e-6);
}

TEST(IntersectLinePlane, MeetsTheHorizontalPlane) {
    Eigen::Matrix3d plane;
    // Each column is one point of the plane z = 2; the three must not lie on one line.
    plane.col(0) = Eigen::Vector3d(0, 0, 2);
    plane.col(1) = Eigen::Vector3d(1, 0, 2);
    plane.col(2) = Eigen::Vector3d(0, 1, 2);
    // The line is given by two points and runs on without end: the hit at height 2 lies beyond
    // both of them, at 10 and 9.
    const Eigen::Vector3d hit = IntersectLinePlane(plane, {3, 4, 10}, {3, 4, 9});
    EXPECT_NEAR(hit.z(), 2, 1e-12);
    EXPECT_NEAR(hit.x(), 3, 1e-12);
}

}  // namespace
}  // namespace tessaro
