// Heap arrays of int and double in one, two and three dimensions.
//
// Layout. A vector is one block of n elements. A matrix is a row table of
// `rows` pointers over one contiguous element block of rows * cols elements,
// row after row: m[i] points at element i * cols, and m[0] addresses the whole
// matrix as one flat block. A tensor adds a plane table of `planes` pointers
// into a row table of planes * rows pointers over one block of
// planes * rows * cols elements: t[p] = row table entry p * rows, row table
// entry r points at element r * cols, and t[p][i][j] is element
// (p * rows + i) * cols + j. A matrix costs two heap requests and a tensor
// three, whatever their size. Elements are not initialised.
//
// Ownership. The caller owns an array from its create until it passes it to
// the matching release (same element type, same number of dimensions), once.
// The release operations find the inner blocks through m[0], or t[0] and
// t[0][0]: elements may be changed freely, those table entries must not be.
//
// Failure. A create never returns null. When a heap request fails, it writes
// "Allocation Failure!\n" to standard error and ends the process with exit
// status 1 by an ordinary exit (buffered output is flushed, exit handlers
// run); blocks it obtained earlier are not given back. Sizes outside the
// contract end the same way before any request is made: every dimension must
// be at least 1, and every block's element count and size in bytes must fit
// in int.
//
// Threads. The operations keep no state; they may be called from any thread
// (the heap is the only thing they share).
#pragma once

namespace latfft {

int* create_int_vector(int n);
void release_int_vector(int* v);
double* create_double_vector(int n);
void release_double_vector(double* v);

int** create_int_matrix(int rows, int cols);
void release_int_matrix(int** m);
double** create_double_matrix(int rows, int cols);
void release_double_matrix(double** m);

int*** create_int_tensor(int planes, int rows, int cols);
void release_int_tensor(int*** t);
double*** create_double_tensor(int planes, int rows, int cols);
void release_double_tensor(double*** t);

}  // namespace latfft
