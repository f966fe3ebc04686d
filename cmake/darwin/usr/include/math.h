/* Minimal macOS sysroot: the module calls exp and log only, but libc++'s own
 * <math.h> defines float and long double overloads of every C99 function in
 * inline code, so all of them are declared here. Declaring is free: the link
 * against libSystem.tbd admits only what the module may import. */
#ifndef LT_DARWIN_MATH_H
#define LT_DARWIN_MATH_H

#ifdef __cplusplus
extern "C" {
#endif

/* The two evaluation types are the plain ones, which fits a target that computes float and double
   at their own precision, as x86-64 does with SSE. */
typedef float float_t;
typedef double double_t;

/* Compiler builtins, so these are constants that need no symbol from the system library and can be
   used in constant initializers. */
#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define HUGE_VALL __builtin_huge_vall()
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")

#define FP_NAN 1
#define FP_INFINITE 2
#define FP_ZERO 3
#define FP_NORMAL 4
#define FP_SUBNORMAL 5
/* The smallest int, -2147483648, written as a subtraction because 2147483648 alone doesn't fit an
   int and the minus sign would be applied to a wider type. */
#define FP_ILOGB0 (-2147483647 - 1)
#define FP_ILOGBNAN (-2147483647 - 1)
#define MATH_ERRNO 1
#define MATH_ERREXCEPT 2
/* Says that math errors show up as floating-point exceptions and not through errno. */
#define math_errhandling MATH_ERREXCEPT

/* The builtin takes its five result codes in a fixed order, NaN, infinite, normal, subnormal,
   zero, which differs from the numeric order above: zero is 3 but comes last. Swapping them would
   mislabel values without a compile error. */
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x)
/* The builtins here are type-generic, so one macro serves float, double and long double without
   converting the argument first. A conversion could change the answer: 1e300 is finite as a double
   but infinite as a float. */
#define isfinite(x) __builtin_isfinite(x)
#define isinf(x) __builtin_isinf(x)
#define isnan(x) __builtin_isnan(x)
#define isnormal(x) __builtin_isnormal(x)
#define signbit(x) __builtin_signbit(x)
/* Unlike the plain operators, these comparisons raise no invalid exception for a quiet NaN; they
   just give false, and isunordered gives true. */
#define isgreater(x, y) __builtin_isgreater(x, y)
#define isgreaterequal(x, y) __builtin_isgreaterequal(x, y)
#define isless(x, y) __builtin_isless(x, y)
#define islessequal(x, y) __builtin_islessequal(x, y)
#define islessgreater(x, y) __builtin_islessgreater(x, y)
#define isunordered(x, y) __builtin_isunordered(x, y)

/* name(double), namef(float), namel(long double), with `ret` the result type
 * and the parameters after the first given as written for double. */
#define LT_MATH_1(ret, name) ret name(double); ret name##f(float); ret name##l(long double);
/* LT_MATH_F1(exp) declares exp, expf and expl, with the result type following the argument. The
   semicolons are part of the macro, so the uses below stand without any. */
#define LT_MATH_F1(name) double name(double); float name##f(float); long double name##l(long double);
#define LT_MATH_F2(name) \
    double name(double, double); float name##f(float, float); long double name##l(long double, long double);

LT_MATH_F1(acos) LT_MATH_F1(asin) LT_MATH_F1(atan) LT_MATH_F1(cos) LT_MATH_F1(sin) LT_MATH_F1(tan)
LT_MATH_F1(acosh) LT_MATH_F1(asinh) LT_MATH_F1(atanh) LT_MATH_F1(cosh) LT_MATH_F1(sinh) LT_MATH_F1(tanh)
LT_MATH_F1(exp) LT_MATH_F1(exp2) LT_MATH_F1(expm1) LT_MATH_F1(log) LT_MATH_F1(log10) LT_MATH_F1(log1p)
LT_MATH_F1(log2) LT_MATH_F1(logb) LT_MATH_F1(cbrt) LT_MATH_F1(sqrt) LT_MATH_F1(fabs) LT_MATH_F1(erf)
LT_MATH_F1(erfc) LT_MATH_F1(lgamma) LT_MATH_F1(tgamma) LT_MATH_F1(ceil) LT_MATH_F1(floor)
LT_MATH_F1(nearbyint) LT_MATH_F1(rint) LT_MATH_F1(round) LT_MATH_F1(trunc)
LT_MATH_F2(atan2) LT_MATH_F2(copysign) LT_MATH_F2(fdim) LT_MATH_F2(fmax) LT_MATH_F2(fmin) LT_MATH_F2(fmod)
LT_MATH_F2(hypot) LT_MATH_F2(nextafter) LT_MATH_F2(pow) LT_MATH_F2(remainder)
LT_MATH_1(int, ilogb) LT_MATH_1(long, lrint) LT_MATH_1(long, lround)
LT_MATH_1(long long, llrint) LT_MATH_1(long long, llround)

double fma(double, double, double);
/* From here on the prototypes are written out, since their parameters don't fit the macros: three
   operands, an int or long exponent, an int pointer, or a string. */
float fmaf(float, float, float);
long double fmal(long double, long double, long double);
double frexp(double, int*);
float frexpf(float, int*);
long double frexpl(long double, int*);
double ldexp(double, int);
float ldexpf(float, int);
long double ldexpl(long double, int);
double modf(double, double*);
/* The pointer for the integral part follows the argument type, while frexp and remquo keep an int
   pointer in all three variants. */
float modff(float, float*);
long double modfl(long double, long double*);
double nexttoward(double, long double);
/* The second parameter stays long double in the float variant too, so LT_MATH_F2 would declare it
   wrongly. */
float nexttowardf(float, long double);
long double nexttowardl(long double, long double);
double remquo(double, double, int*);
float remquof(float, float, int*);
long double remquol(long double, long double, int*);
double scalbn(double, int);
float scalbnf(float, int);
long double scalbnl(long double, int);
double scalbln(double, long);
float scalblnf(float, long);
long double scalblnl(long double, long);
double nan(const char*);
float nanf(const char*);
long double nanl(const char*);

#undef LT_MATH_1
#undef LT_MATH_F1
#undef LT_MATH_F2

#ifdef __cplusplus
}
#endif

#endif
